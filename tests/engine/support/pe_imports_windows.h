// What the Windows loader binds a program to, read from the program file,
// for the cases wine does not show by refusing to start it.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zeb::test {

// wine binds an import that the DLL lacks to a stub that fails only when
// called, so there a program starts that Windows would refuse.
inline bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// The names a PE program imports from `dll` at load time (from its import
// directory; delay-loaded imports are not there). Empty when the file is
// not a 64-bit program or its tables lie outside the file.
inline std::vector<std::string> ImportedNames(const std::string& program, const char* dll) {
  std::ifstream in(program, std::ios::binary);
  const std::string image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto at = [&](size_t offset, size_t size) -> const char* {
    return offset <= image.size() && size <= image.size() - offset ? image.data() + offset : nullptr;
  };
  IMAGE_DOS_HEADER dos;
  IMAGE_NT_HEADERS64 nt;
  if (!at(0, sizeof dos)) return {};
  std::memcpy(&dos, image.data(), sizeof dos);
  const char* ntAt = at(static_cast<size_t>(dos.e_lfanew), sizeof nt);
  if (!ntAt) return {};
  std::memcpy(&nt, ntAt, sizeof nt);
  if (nt.Signature != IMAGE_NT_SIGNATURE || nt.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC) return {};
  const size_t sections = static_cast<size_t>(dos.e_lfanew) + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                          nt.FileHeader.SizeOfOptionalHeader;
  // The file offset of a relative virtual address, through the section table.
  auto fileOffset = [&](DWORD rva) -> size_t {
    for (size_t i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
      IMAGE_SECTION_HEADER section;
      const char* sectionAt = at(sections + i * sizeof section, sizeof section);
      if (!sectionAt) return image.size();
      std::memcpy(&section, sectionAt, sizeof section);
      if (rva >= section.VirtualAddress && rva - section.VirtualAddress < section.SizeOfRawData)
        return section.PointerToRawData + (rva - section.VirtualAddress);
    }
    return image.size();
  };
  auto text = [&](DWORD rva) {
    const size_t offset = fileOffset(rva);
    const char* start = at(offset, 0);
    if (!start) return std::string();
    return std::string(start, strnlen(start, image.size() - offset));
  };
  std::vector<std::string> names;
  const DWORD importsRva = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
  for (size_t i = 0;; ++i) {
    IMAGE_IMPORT_DESCRIPTOR entry;
    const char* entryAt = at(fileOffset(importsRva) + i * sizeof entry, sizeof entry);
    if (!entryAt) break;
    std::memcpy(&entry, entryAt, sizeof entry);
    if (entry.Name == 0) break;
    if (_stricmp(text(entry.Name).c_str(), dll) != 0) continue;
    for (size_t k = 0;; ++k) {
      IMAGE_THUNK_DATA64 thunk;
      const char* thunkAt = at(fileOffset(entry.OriginalFirstThunk) + k * sizeof thunk, sizeof thunk);
      if (!thunkAt) break;
      std::memcpy(&thunk, thunkAt, sizeof thunk);
      if (thunk.u1.AddressOfData == 0) break;
      if (IMAGE_SNAP_BY_ORDINAL64(thunk.u1.Ordinal)) continue;
      names.push_back(text(static_cast<DWORD>(thunk.u1.AddressOfData) + offsetof(IMAGE_IMPORT_BY_NAME, Name)));
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace zeb::test
