// The Perl installation's key in the Windows registry of the wine prefix (or
// the machine), where the engine looks for Perl. Every test program that
// writes it holds the CTest resource lock "perl_key", as the key is one for
// the whole prefix.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>

namespace batchtest {

inline const wchar_t kPerlVendorKey[] = L"SOFTWARE\\VARNEX INFORMATION";
inline const wchar_t kPerlKey[] = L"SOFTWARE\\VARNEX INFORMATION\\PERL5003";

inline void RemovePerlKey() {
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, kPerlVendorKey);
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, kPerlVendorKey);
}

// The key holding the given text values, written in order; removed again
// at the end.
class PerlKey {
 public:
  explicit PerlKey(std::initializer_list<std::pair<std::wstring, std::wstring>> values) {
    RemovePerlKey();
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kPerlKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
      throw std::runtime_error("cannot create the Perl key");
    for (const auto& [name, data] : values)
      RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                     static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  ~PerlKey() { RemovePerlKey(); }
  PerlKey(const PerlKey&) = delete;
  PerlKey& operator=(const PerlKey&) = delete;
};

}  // namespace batchtest
