// Where the engine keeps its files: holdings.dat and hdm.bat, which it
// writes, and holdout.cfg, which it reads. Beside the engine where its folder
// can be written; where it can't (a system-wide install), in each user's
// own folder. There, while the user has no holdout.cfg of their own, the one
// beside the engine is read, else one shipped with the system.
#pragma once

#include <string>
#include <string_view>

namespace zeb {

struct DataPlaces {
  std::string folder;         // for holdings.dat and hdm.bat, ending with its separator
  bool userFolder = false;    // the user's own folder, not the engine's
  std::string settingsFile;   // the holdout.cfg that is read
};

// Load step: the places for an engine in that folder.
DataPlaces SettleDataPlaces(const std::string& engineDirectory);

// Before writing into the data folder: makes the user's folder on its first
// use. False, with a message naming the folder, when it can't be made.
bool DataFolderReady();

// The folder a script of that name is taken from: the engine's when it lies
// there, else the user's folder when it lies there, else the engine's.
std::string ScriptFolder(std::string_view name);

}  // namespace zeb
