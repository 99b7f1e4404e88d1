/*
 * Finds the folder of the engine library that holds a given address and picks where its data files
 * go. DataFolderOfEngineAt takes the module's file name from the platform, cuts it to drive and
 * directory with SplitEngineDirectory, then ChooseDataFolder keeps that folder or falls back to
 * the user's.
 */
#include "engine_folder.h"

#include "platform/platform.h"

namespace zeb {

std::string SplitEngineDirectory(std::string_view moduleFileName) {
  // The drive prefix is skipped by the scan, so "C:x.dll" gives "C:" while "C:\zeb\x.dll" gives
  // "C:\zeb\".
  const size_t driveLength = moduleFileName.size() >= 2 && moduleFileName[1] == ':' ? 2 : 0;
  size_t end = 0;  // just past the last separator; 0 when there is none
  for (size_t i = driveLength; i < moduleFileName.size(); ++i) {
    const char c = moduleFileName[i];
    if (c == '\\' || c == '/') end = i + 1;
  }
  if (end == 0) return std::string(moduleFileName.substr(0, driveLength));
  return std::string(moduleFileName.substr(0, end));
}

DataFolderChoice ChooseDataFolder(const std::string& engineDirectory) {
  std::string user = platform::UserDataFolder();
  // The engine folder wins when it is writable, and also when the platform reports no user folder.
  if (user.empty() || platform::FolderWritable(engineDirectory)) return {engineDirectory, false};
  return {std::move(user), true};
}

std::string DataFolderOfEngineAt(const void* addressInEngine) {
  const std::string library = platform::ModuleFileContaining(addressInEngine);
  if (library.empty()) return {};
  return ChooseDataFolder(SplitEngineDirectory(library)).folder;
}

}  // namespace zeb
