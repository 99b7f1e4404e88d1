// Scratch folders and process settings for the holdings batch tests.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "scoped_env.h"
#include "scratch_folder.h"

namespace batchtest {

namespace fs = std::filesystem;

// A fresh folder, removed with everything in it at the end of the test.
class ScratchDir {
 public:
  ScratchDir() {
    static std::atomic<int> counter{0};
    path_ = fs::temp_directory_path() /
            ("zeb_batch_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  // The folder as the engine writes folders: ending with its separator.
  std::string dir() const { return path_.string() + "/"; }

 private:
  fs::path path_;
};

inline void WriteFile(const fs::path& p, const std::string& bytes) {
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

inline void WriteScript(const fs::path& p, const std::string& text) {
  WriteFile(p, text);
  fs::permissions(p, fs::perms::owner_all);
}

inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A registry file holding the Perl installation's key with the given text
// values, in order.
inline std::string PerlRegistry(std::initializer_list<std::pair<std::string, std::string>> values) {
  auto escaped = [](const std::string& text) {
    std::string out;
    for (char c : text) {
      if (c == '\\' || c == '"') out += '\\';
      out += c;
    }
    return out;
  };
  std::string text = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\VARNEX INFORMATION\\PERL5003]\r\n";
  // Appended piece by piece: a chain of string additions draws a false
  // -Wrestrict warning from GCC 12 at -O3.
  for (const auto& [name, data] : values) {
    text += '"';
    text += escaped(name);
    text += "\"=\"";
    text += escaped(data);
    text += "\"\r\n";
  }
  return text;
}

// The settings every batch test runs with: no command interpreter of
// Windows, no terminal window, and standard input that is no terminal, so
// that nothing opens a window or waits for a key.
class QuietLaunch {
 public:
  QuietLaunch() : comspec_("COMSPEC", nullptr), terminal_("ZEBRINET_TERMINAL", "") {
    saved_ = ::dup(STDIN_FILENO);
    int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, STDIN_FILENO);
    ::close(null);
  }
  ~QuietLaunch() {
    ::dup2(saved_, STDIN_FILENO);
    ::close(saved_);
  }
  QuietLaunch(const QuietLaunch&) = delete;
  QuietLaunch& operator=(const QuietLaunch&) = delete;

 private:
  ScopedEnv comspec_;
  ScopedEnv terminal_;
  int saved_ = -1;
};

}  // namespace batchtest
