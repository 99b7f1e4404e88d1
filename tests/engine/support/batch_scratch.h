// Scripts, registry files and process settings for the holdings batch tests.
// Their scratch folders are ScratchFolder (scratch_folder.h).
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

inline void WriteScript(const fs::path& p, const std::string& text) {
  WriteBytes(p, text);
  fs::permissions(p, fs::perms::owner_all);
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
