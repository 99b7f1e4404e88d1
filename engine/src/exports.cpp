// The ten entry points of zebconv.
// Each export only forwards to the module that owns the work.
#include "zebconv.h"

#include "batch.h"
#include "config.h"
#include "convert.h"
#include "formats.h"
#include "frame.h"
#include "messages.h"
#include "platform/platform.h"
#include "state.h"

namespace {

const char* TextOrNull(const std::optional<std::string>& text) { return text ? text->c_str() : nullptr; }

}  // namespace

extern "C" {

int32_t Convert(int32_t type, const char* inputPath, const char* outputPath, const char* logPath,
                const char* interveningText) {
  return zeb::RunConvert(type, inputPath, outputPath, logPath, interveningText);
}

int32_t GenerateTORVAFiles(const char* inputPath, const char* outputDirectory, const char* fixupList,
                           const char* filterScript, const char* overrideMessage,
                           const char* precedingMessage, const char* delimiter) {
  return zeb::GenerateBatch(inputPath, outputDirectory, fixupList, filterScript, overrideMessage,
                            precedingMessage, delimiter);
}

const char* GetFilterScriptName(void) { return zeb::FilterScriptName(); }

int32_t GetKnownTypes(FormatEntry* rows) { return zeb::CopyKnownTypes(rows); }

int32_t GetMessageDetails(MessageFieldSpec* specs) { return zeb::CopyMessageDetails(specs); }

int32_t GetNextIndex(void) { return zeb::NextFormatIndex(); }

const char* GetOverrideMessageText(void) { return TextOrNull(zeb::engine().config.override); }

const char* GetPrecedingMessageText(void) { return TextOrNull(zeb::engine().config.preceding); }

intptr_t OutputToScreen(intptr_t userValue, ProgressCallback callback) {
  return zeb::RegisterCallback(userValue, callback);
}

int32_t SaveFormat(int32_t index, const FormatEntry* entry, const MessageFieldSpec* specs) {
  return zeb::StoreFormat(index, entry, specs);
}

}  // extern "C"
