// The entry points of zebconv (the load and unload steps run from the
// platform's entry point, platform/<name>/entry.cpp).
// Each export only forwards to the module that owns the work, through one
// guard: no exception leaves the library, and a call that meets one (a
// shortage of memory, a failing file system) gives its documented failure
// answer.
#include "zebconv.h"

#include "batch.h"
#include "convert.h"
#include "formats.h"
#include "frame.h"
#include "messages.h"
#include "platform/platform.h"
#include "state.h"

namespace {

template <class Result, class Body>
Result Guarded(Result failure, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return failure;
  }
}

const char* TextOrNull(const std::optional<std::string>& text) { return text ? text->c_str() : nullptr; }

}  // namespace

extern "C" {

int32_t Convert(int32_t type, const char* inputPath, const char* outputPath, const char* logPath,
                const char* interveningText) {
  // 1 whatever happens; the files are closed and the message texts given
  // back on the way out.
  // The format row alone, whatever the type's other bits hold: options
  // come only through ConvertEx.
  const ConvertOptions options = zeb::ConvertRequest(type, inputPath, outputPath, logPath, interveningText);
  return Guarded(1, [&] { return zeb::RunConvert(options); });
}

int32_t ConvertEx(const ConvertOptions* options) {
  return Guarded(1, [&] { return zeb::RunConvertEx(options); });
}

int32_t GenerateTORVAFiles(const char* inputPath, const char* outputDirectory, const char* fixupList,
                           const char* filterScript, const char* overrideMessage,
                           const char* precedingMessage, const char* delimiter) {
  return Guarded<int32_t>(zeb::kNoBatchFile, [&] {
    return zeb::GenerateBatch(inputPath, outputDirectory, fixupList, filterScript, overrideMessage,
                              precedingMessage, delimiter);
  });
}

const char* GetFilterScriptName(void) {
  return Guarded<const char*>(nullptr, [] { return zeb::FilterScriptName(); });
}

int32_t GetKnownTypes(FormatEntry* rows) {
  return Guarded(0, [&] { return zeb::CopyKnownTypes(rows); });
}

int32_t GetMessageDetails(MessageFieldSpec* specs) {
  return Guarded(0, [&] { return zeb::CopyMessageDetails(specs); });
}

int32_t GetNextIndex(void) {
  return Guarded(0, [] { return zeb::NextFormatIndex(); });
}

const char* GetOverrideMessageText(void) {
  return Guarded<const char*>(nullptr, [] { return TextOrNull(zeb::engine().config.override); });
}

const char* GetPrecedingMessageText(void) {
  return Guarded<const char*>(nullptr, [] { return TextOrNull(zeb::engine().config.preceding); });
}

intptr_t OutputToScreen(intptr_t userValue, ProgressCallback callback) {
  return Guarded<intptr_t>(0, [&] { return zeb::RegisterCallback(userValue, callback); });
}

int32_t SaveFormat(int32_t index, const FormatEntry* entry, const MessageFieldSpec* specs) {
  return Guarded(0, [&] { return zeb::StoreFormat(index, entry, specs); });
}

}  // extern "C"
