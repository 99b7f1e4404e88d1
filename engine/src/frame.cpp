/*
 * Brings the engine up at load: settles its folders, rereads the settings file, builds the format
 * table and clears the callback registration; unloading only frees configuration texts.
 */
#include "frame.h"

#include "config.h"
#include "data_folder.h"
#include "formats.h"
#include "messages.h"
#include "state.h"

namespace zeb {

void LoadEngine(const std::string& moduleFileName) {
  EngineState& state = engine();
  state.engineDirectory = SplitEngineDirectory(moduleFileName);
  DataPlaces places = SettleDataPlaces(state.engineDirectory);
  state.dataDirectory = std::move(places.folder);
  state.userDataFolder = places.userFolder;
  state.settingsFile = std::move(places.settingsFile);
  ClearConfigTexts();
  ReadConfigFile(state.settingsFile);
  // Needs dataDirectory set above; it may rewrite holdings.dat there when row 0 or 1 is missing.
  LoadFormatTable(state.dataDirectory);
  RegisterCallback(0, nullptr);
}

void UnloadEngine() { ClearConfigTexts(); }

}  // namespace zeb
