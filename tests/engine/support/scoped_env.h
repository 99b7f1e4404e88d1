// Sets an environment variable of this process for the life of the object,
// so that the programs it starts see it too. Names and values are UTF-8; a
// null value unsets the variable.
#pragma once

#include <optional>
#include <string>

#ifdef _WIN32
#include <windows.h>

#include <filesystem>
#include <vector>

#include "utf8_path.h"
#else
#include <cstdlib>
#endif

namespace batchtest {

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    old_ = Get(name_);
    Set(name_, value ? std::optional<std::string>(value) : std::nullopt);
  }
  ~ScopedEnv() { Set(name_, old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
#ifdef _WIN32
  // The process's own block, which CreateProcess hands on; not the C
  // runtime's copy.
  static std::wstring Wide(const std::string& text) { return U8(text).wstring(); }
  static std::optional<std::string> Get(const std::string& name) {
    std::vector<wchar_t> value(32768, L'\0');
    const DWORD length = GetEnvironmentVariableW(Wide(name).c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0 || length >= value.size()) return std::nullopt;
    return Utf8(std::filesystem::path(std::wstring(value.data(), length)));
  }
  static void Set(const std::string& name, const std::optional<std::string>& value) {
    SetEnvironmentVariableW(Wide(name).c_str(), value ? Wide(*value).c_str() : nullptr);
  }
#else
  static std::optional<std::string> Get(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
  }
  static void Set(const std::string& name, const std::optional<std::string>& value) {
    if (value) ::setenv(name.c_str(), value->c_str(), 1);
    else ::unsetenv(name.c_str());
  }
#endif

  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace batchtest
