#include "frame.h"

#include "config.h"
#include "data_folder.h"
#include "formats.h"
#include "messages.h"
#include "state.h"

namespace zeb {

std::string SplitEngineDirectory(std::string_view moduleFileName) {
  const size_t driveLength = moduleFileName.size() >= 2 && moduleFileName[1] == ':' ? 2 : 0;
  size_t end = 0;  // just past the last separator; 0 when there is none
  for (size_t i = driveLength; i < moduleFileName.size(); ++i) {
    const char c = moduleFileName[i];
    if (c == '\\' || c == '/') end = i + 1;
  }
  if (end == 0) return std::string(moduleFileName.substr(0, driveLength));
  return std::string(moduleFileName.substr(0, end));
}

void LoadEngine(const std::string& moduleFileName) {
  EngineState& state = engine();
  state.engineDirectory = SplitEngineDirectory(moduleFileName);
  DataPlaces places = SettleDataPlaces(state.engineDirectory);
  state.dataDirectory = std::move(places.folder);
  state.userDataFolder = places.userFolder;
  state.settingsFile = std::move(places.settingsFile);
  ClearConfigTexts();
  ReadConfigFile(state.settingsFile);
  LoadFormatTable(state.dataDirectory);
  RegisterCallback(0, nullptr);
}

void UnloadEngine() { ClearConfigTexts(); }

}  // namespace zeb
