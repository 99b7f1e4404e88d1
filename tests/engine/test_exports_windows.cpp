// What zebconv.dll shows the system: exactly the ten entry points of the
// first version, undecorated and in order, and ConvertEx after them; imports from the system's own DLLs only (the
// runtimes are inside); the string table the engine reads its texts from;
// and a version block.
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "string_table.h"

namespace fs = std::filesystem;

namespace {

// The DLL mapped as an image, without running its entry point or binding
// its imports, so that its tables can be read in place.
class MappedDll {
 public:
  MappedDll() {
    const fs::path file = fs::path(ZEB_BIN_DIR) / "zebconv.dll";
    module_ = LoadLibraryExW(file.wstring().c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  }
  ~MappedDll() {
    if (module_) FreeLibrary(module_);
  }
  MappedDll(const MappedDll&) = delete;
  MappedDll& operator=(const MappedDll&) = delete;

  HMODULE module() const { return module_; }
  template <typename T>
  const T* At(DWORD rva) const {
    return reinterpret_cast<const T*>(reinterpret_cast<const BYTE*>(module_) + rva);
  }
  const IMAGE_DATA_DIRECTORY& Directory(int entry) const {
    const auto* dos = At<IMAGE_DOS_HEADER>(0);
    return At<IMAGE_NT_HEADERS>(static_cast<DWORD>(dos->e_lfanew))->OptionalHeader.DataDirectory[entry];
  }

 private:
  HMODULE module_ = nullptr;
};

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

TEST(Dll, ExportsExactlyTheTenEntryPointsInOrderAndConvertEx) {
  MappedDll dll;
  ASSERT_TRUE(dll.module()) << "zebconv.dll not built";
  const IMAGE_DATA_DIRECTORY& dir = dll.Directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
  ASSERT_NE(dir.VirtualAddress, 0u);
  const auto* exports = dll.At<IMAGE_EXPORT_DIRECTORY>(dir.VirtualAddress);
  const DWORD* names = dll.At<DWORD>(exports->AddressOfNames);
  const WORD* ordinals = dll.At<WORD>(exports->AddressOfNameOrdinals);
  std::vector<std::string> byName;
  std::vector<WORD> order;
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
    byName.push_back(dll.At<char>(names[i]));
    order.push_back(ordinals[i]);
  }
  // The name table is sorted, ConvertEx among the others.
  const std::vector<std::string> expected = {
      "Convert",      "ConvertEx",     "GenerateTORVAFiles",     "GetFilterScriptName",     "GetKnownTypes",
      "GetMessageDetails", "GetNextIndex", "GetOverrideMessageText", "GetPrecedingMessageText", "OutputToScreen",
      "SaveFormat",
  };
  EXPECT_EQ(byName, expected);
  // The ten keep ordinals 1 to 10 in the export table's order; ConvertEx,
  // added later, is 11, so that nothing bound by ordinal moves.
  EXPECT_EQ(exports->NumberOfFunctions, 11u);
  const std::vector<WORD> ordinalOf = {0, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(order, ordinalOf);
  // No other entries by ordinal alone.
  EXPECT_EQ(exports->NumberOfNames, exports->NumberOfFunctions);
}

TEST(Dll, NeedsOnlyTheSystemsOwnLibraries) {
  MappedDll dll;
  ASSERT_TRUE(dll.module());
  const IMAGE_DATA_DIRECTORY& dir = dll.Directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
  std::set<std::string> imported;
  for (const auto* d = dll.At<IMAGE_IMPORT_DESCRIPTOR>(dir.VirtualAddress); d->Name != 0; ++d)
    imported.insert(Upper(dll.At<char>(d->Name)));
  const std::set<std::string> system = {"KERNEL32.DLL", "USER32.DLL", "ADVAPI32.DLL", "MSVCRT.DLL"};
  for (const std::string& name : imported) EXPECT_TRUE(system.count(name)) << name << " is not a system DLL";
  EXPECT_TRUE(imported.count("KERNEL32.DLL"));
}

TEST(Dll, CarriesTheStringTableAndAVersion) {
  MappedDll dll;
  ASSERT_TRUE(dll.module());
  for (int id = 0; id <= 22; ++id) {
    const wchar_t* text = nullptr;
    const int length = LoadStringW(dll.module(), static_cast<UINT>(id), reinterpret_cast<LPWSTR>(&text), 0);
    const std::string_view expected = id < 22 ? zeb::kEngineTexts[static_cast<size_t>(id)] : std::string_view();
    std::string got;
    for (int i = 0; i < length; ++i) got += static_cast<char>(text[i]);  // the texts are ASCII
    EXPECT_EQ(got, expected) << "text " << id;
  }

  const std::wstring file = (fs::path(ZEB_BIN_DIR) / "zebconv.dll").wstring();
  DWORD ignored = 0;
  std::vector<BYTE> block(GetFileVersionInfoSizeW(file.c_str(), &ignored));
  ASSERT_FALSE(block.empty());
  ASSERT_TRUE(GetFileVersionInfoW(file.c_str(), 0, static_cast<DWORD>(block.size()), block.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT size = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &size));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);  // 1.0
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);  // .0.1
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
  wchar_t* version = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\StringFileInfo\\040904B0\\FileVersion", reinterpret_cast<void**>(&version), &size));
  EXPECT_EQ(std::wstring(version), L"1.0.0.1");
}
