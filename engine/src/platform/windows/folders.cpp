#include "platform/platform.h"

namespace zeb::platform {

// Here the engine's files stay beside it, whatever its folder: the
// installer puts it in a folder of the user's own, and a shared folder is
// made writable for its users.
bool FolderWritable(const std::string&) { return true; }

std::string UserDataFolder() { return {}; }

std::vector<std::string> SharedSettingsFolders() { return {}; }

std::string MakeFolders(const std::string&) { return {}; }

}  // namespace zeb::platform
