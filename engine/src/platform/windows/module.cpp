#include "platform/platform.h"
#include "platform/windows/win.h"

namespace zeb::platform {

namespace {

// The module that holds the address; null when none does.
HMODULE ModuleHolding(const void* address) {
  HMODULE module = nullptr;
  if (!address ||
      !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCWSTR>(address), &module))
    return nullptr;
  return module;
}

}  // namespace

HMODULE ThisModule() {
  // Any address inside this module names the module itself.
  return ModuleHolding(reinterpret_cast<const void*>(&ThisModule));
}

std::string ModuleFileContaining(const void* address) {
  HMODULE module = ModuleHolding(address);
  if (!module) return {};
  // The name is never cut: the buffer grows until the whole name fits.
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = static_cast<DWORD>(name.size());
    const DWORD got = GetModuleFileNameW(module, name.data(), size);
    if (got == 0) return {};
    if (got < size) {
      name.resize(got);
      return Narrow(name);
    }
    if (name.size() >= 32768) return {};
    name.resize(name.size() * 2);
  }
}

std::string ModuleFileName() { return ModuleFileContaining(reinterpret_cast<const void*>(&ThisModule)); }

std::string LibraryString(int id) {
  if (id < 0 || id > 0xFFFF) return {};
  // With no buffer given, the system answers a pointer to the text inside
  // the loaded resource and its length (the resource holds no terminator).
  const wchar_t* text = nullptr;
  const int length = LoadStringW(ThisModule(), static_cast<UINT>(id), reinterpret_cast<LPWSTR>(&text), 0);
  if (length <= 0 || !text) return {};
  return Narrow(std::wstring_view(text, static_cast<size_t>(length)));
}

}  // namespace zeb::platform
