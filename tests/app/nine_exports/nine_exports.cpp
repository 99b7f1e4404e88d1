// An engine library with every export but one: GetNextIndex is missing.
// ZEB must refuse to start against it. Nothing here is ever called.
#include "zebconv.h"

extern "C" {

// Each stub casts its parameters to void to keep unused-parameter warnings quiet and returns a
// fixed value. The extern "C" block exports every function under its plain, unmangled name, which
// is how the library is looked up.
int32_t Convert(int32_t type, const char* inputPath, const char* outputPath, const char* logPath,
                const char* interveningText) {
  (void)type, (void)inputPath, (void)outputPath, (void)logPath, (void)interveningText;
  return 1;
}
int32_t GenerateTORVAFiles(const char* inputPath, const char* outputDirectory, const char* fixupList,
                           const char* filterScript, const char* overrideMessage,
                           const char* precedingMessage, const char* delimiter) {
  (void)inputPath, (void)outputDirectory, (void)fixupList, (void)filterScript, (void)overrideMessage,
      (void)precedingMessage, (void)delimiter;
  return 0;
}
// This stub returns an empty name, whereas the two message-text getters below return null.
const char* GetFilterScriptName(void) { return ""; }
int32_t GetKnownTypes(FormatEntry* rows) { (void)rows; return 0; }
int32_t GetMessageDetails(MessageFieldSpec* specs) { (void)specs; return 0; }
const char* GetOverrideMessageText(void) { return nullptr; }
const char* GetPrecedingMessageText(void) { return nullptr; }
// Returns zero whatever callback is passed, and nothing is registered.
intptr_t OutputToScreen(intptr_t userValue, ProgressCallback callback) {
  (void)userValue, (void)callback;
  return 0;
}
int32_t ConvertEx(const ConvertOptions* options) {
  (void)options;
  return 1;
}
int32_t SaveFormat(int32_t index, const FormatEntry* entry, const MessageFieldSpec* specs) {
  (void)index, (void)entry, (void)specs;
  return 0;
}

}  // extern "C"
