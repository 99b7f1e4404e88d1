#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/platform.h"

namespace zeb::platform {

namespace {

// A variable's value when it is an absolute path; a relative one is to be
// ignored, as the base directory rules say.
std::string AbsoluteSetting(const char* name) {
  const char* value = std::getenv(name);
  return value && value[0] == '/' ? std::string(value) : std::string();
}

std::string WithSeparator(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

bool FolderWritable(const std::string& folder) {
  return ::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0;
}

std::string UserDataFolder() {
  std::string base = AbsoluteSetting("XDG_DATA_HOME");
  if (base.empty()) {
    const std::string home = AbsoluteSetting("HOME");
    if (home.empty()) return {};
    base = WithSeparator(home) + ".local/share";
  }
  return WithSeparator(base) + "zebrinet/";
}

std::vector<std::string> SharedSettingsFolders() {
  // The administrator's first, then what the package ships, in the data
  // folders the system names ($XDG_DATA_DIRS, by default /usr/local/share
  // and /usr/share).
  std::vector<std::string> folders = {"/etc/zebrinet/"};
  const char* value = std::getenv("XDG_DATA_DIRS");
  std::string_view dirs = value && *value ? value : "/usr/local/share/:/usr/share/";
  while (!dirs.empty()) {
    const size_t end = dirs.find(':');
    const std::string_view dir = dirs.substr(0, end);
    if (!dir.empty() && dir[0] == '/') folders.push_back(WithSeparator(std::string(dir)) + "zebrinet/");
    dirs = end == std::string_view::npos ? std::string_view() : dirs.substr(end + 1);
  }
  return folders;
}

std::string MakeFolders(const std::string& folder) {
  // Each missing folder from the top down, for this user alone, as the
  // folders of a user's data should be.
  for (size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
    const std::string part = folder.substr(0, end);
    if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
      return part + ": " + std::strerror(errno);
    if (end == std::string::npos || end + 1 >= folder.size()) break;
  }
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return folder + ": " + std::strerror(errno);
  if (!S_ISDIR(info.st_mode)) return folder + ": " + std::strerror(ENOTDIR);
  return {};
}

}  // namespace zeb::platform
