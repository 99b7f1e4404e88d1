// The engine's one message channel, and the record problem reports of a run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zebconv.h"

namespace zeb {

// printf-style composition into a text of whatever length it needs.
std::string Compose(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Hands the text, unchanged, to the registered callback, or to standard
// output when none is registered. The text is never used as a format.
void EmitMessage(const std::string& text);

// Registers the receiver of all later messages; answers the callback.
intptr_t RegisterCallback(intptr_t userValue, ProgressCallback callback);

// Counts a record problem (code <= 20 an error, above 20 a warning) and
// writes it to the run's log, if there is one: the report line, at most the
// first 80 characters of the record text, then an empty line.
void ReportRecordProblem(int32_t recordNumber, std::string_view recordText, int16_t code);

}  // namespace zeb
