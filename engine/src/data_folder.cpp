/*
 * Works out where the engine keeps its data folder and which holdout.cfg it reads, then answers
 * later questions about them from the engine's state. SettleDataPlaces takes the folder from
 * ChooseDataFolder; DataFolderReady and ScriptFolder read the folders kept in engine().
 */
#include "data_folder.h"

#include <vector>

#include "engine_folder.h"
#include "messages.h"
#include "platform/platform.h"
#include "state.h"

namespace zeb {

namespace {

constexpr std::string_view kSettingsFileName = "holdout.cfg";

// No separator is added here, so the folder must already end with one.
std::string InFolder(std::string_view folder, std::string_view name) {
  std::string path(folder);
  path += name;
  return path;
}

}  // namespace

DataPlaces SettleDataPlaces(const std::string& engineDirectory) {
  DataFolderChoice choice = ChooseDataFolder(engineDirectory);
  if (!choice.userFolder) return {engineDirectory, false, InFolder(engineDirectory, kSettingsFileName)};
  DataPlaces places{choice.folder, true, InFolder(choice.folder, kSettingsFileName)};
  // The user's own holdout.cfg comes first; failing that, the first regular file found in the
  // engine folder and then the shared folders, in that order.
  if (platform::IsRegularFile(places.settingsFile)) return places;
  std::vector<std::string> others = {engineDirectory};
  for (std::string& shared : platform::SharedSettingsFolders()) others.push_back(std::move(shared));
  for (const std::string& other : others) {
    std::string file = InFolder(other, kSettingsFileName);
    if (platform::IsRegularFile(file)) {
      places.settingsFile = std::move(file);
      break;
    }
  }
  // When none is found, settingsFile keeps the user-folder path, which is not a regular file.
  return places;
}

bool DataFolderReady() {
  const EngineState& state = engine();
  if (!state.userDataFolder) return true;
  // An empty failure text means the folders exist now.
  const std::string failure = platform::MakeFolders(state.dataDirectory);
  if (failure.empty()) return true;
  EmitMessage("Your folder " + state.dataDirectory + ", which keeps your formats and hdm.bat, could not be made (" +
              failure + "). Nothing was written.\r\n");
  return false;
}

std::string ScriptFolder(std::string_view name) {
  const EngineState& state = engine();
  // The engine's copy wins whenever it is there.
  if (state.userDataFolder && !platform::IsRegularFile(InFolder(state.engineDirectory, name)) &&
      platform::IsRegularFile(InFolder(state.dataDirectory, name)))
    return state.dataDirectory;
  return state.engineDirectory;
}

}  // namespace zeb
