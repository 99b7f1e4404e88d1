#include "frame.h"

#include "config.h"
#include "formats.h"
#include "messages.h"
#include "state.h"

namespace zeb {

std::string SplitEngineDirectory(std::string_view moduleFileName, LeadByteTest isLeadByte) {
  const size_t driveLength = moduleFileName.size() >= 2 && moduleFileName[1] == ':' ? 2 : 0;
  size_t end = 0;  // just past the last separator; 0 when there is none
  for (size_t i = driveLength; i < moduleFileName.size(); ++i) {
    const char c = moduleFileName[i];
    if (c == '\\' || c == '/') {
      end = i + 1;
    } else if (isLeadByte && isLeadByte(static_cast<unsigned char>(c))) {
      ++i;  // the trail byte is never a separator
    }
  }
  if (end == 0) return std::string(moduleFileName.substr(0, driveLength));
  return std::string(moduleFileName.substr(0, end));
}

void LoadEngine(const std::string& moduleFileName) {
  EngineState& state = engine();
  // File names here are UTF-8, whose multibyte characters hold no byte below
  // 0x80, so no byte can be taken for a separator by mistake.
  state.engineDirectory = SplitEngineDirectory(moduleFileName);
  ClearConfigTexts();
  ReadConfigFile(state.engineDirectory + "holdout.cfg");
  LoadFormatTable(state.engineDirectory);
  RegisterCallback(0, nullptr);
}

void UnloadEngine() { ClearConfigTexts(); }

}  // namespace zeb
