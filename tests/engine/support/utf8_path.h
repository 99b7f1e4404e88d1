// Texts in tests are UTF-8; paths made of them go through these, since
// Windows reads a narrow path in its ANSI code page.
#pragma once

#include <filesystem>
#include <string>

inline std::filesystem::path U8(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// A folder ending with "/" as the engine names the folder it lies in,
// ending with its separator (on Windows absolute, with backslashes).
inline std::string EngineFolder(const std::string& dir) {
#ifdef _WIN32
  std::string name = Utf8(std::filesystem::absolute(U8(dir)).make_preferred());
  while (name.ends_with('\\')) name.pop_back();
  return name + '\\';
#else
  return dir;
#endif
}
