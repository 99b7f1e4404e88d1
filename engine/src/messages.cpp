#include "messages.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

#include "run.h"
#include "state.h"
#include "textfile.h"

namespace zeb {

std::string Compose(const char* format, ...) {
  // Most texts fit the first try; a longer one is formatted again at its size.
  char first[256];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int needed = std::vsnprintf(first, sizeof first, format, args);
  va_end(args);
  std::string text;
  if (needed > 0 && static_cast<size_t>(needed) < sizeof first) {
    text.assign(first, static_cast<size_t>(needed));
  } else if (needed > 0) {
    text.resize(static_cast<size_t>(needed));
    std::vsnprintf(text.data(), text.size() + 1, format, again);
  }
  va_end(again);
  return text;
}

void EmitMessage(const std::string& text) {
  EngineState& state = engine();
  if (state.callback) {
    state.callback(text.c_str(), state.userValue);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

intptr_t RegisterCallback(intptr_t userValue, ProgressCallback callback) {
  EngineState& state = engine();
  state.callback = callback;
  state.userValue = userValue;
  return reinterpret_cast<intptr_t>(callback);
}

namespace {

// Writes the report line, the record's first characters and an empty line
// to the run's log, if it has one.
void LogWithRecordText(Conversion& run, std::string line, std::string_view recordText) {
  if (run.log) {
    // The record text is a C string: it ends at its first NUL.
    std::string_view head = recordText.substr(0, 80);
    head = head.substr(0, head.find('\0'));
    // Text that reads as it stands is the same in every setting: the
    // record is not looked at for what it is in.
    if (RunCharacters* characters = run.characters.get(); characters && !ReadsAsItStands(head)) {
      characters->logText.StartRecord(recordText, run.xmlInput);
      head = characters->logText.Field(head, true);
    }
    line.append(head);
    line.append("\n\n");
    WriteText(run.log, line);
  }
}

// The same, counting the problem.
void Report(Conversion& run, std::string line, std::string_view recordText, RecordProblem code) {
  LogWithRecordText(run, std::move(line), recordText);
  if (IsError(code))
    ++run.errors;
  else
    ++run.warnings;
}

// What a record report calls a record of the file being read.
const char* RecordWord(const Conversion& run) { return run.readingHoldings ? "Holdings file record" : "Record"; }

void ReportProblem(Conversion& run, const char* word, int32_t recordNumber, std::string_view recordText,
                   RecordProblem code) {
  const int number = static_cast<int16_t>(code);
  Report(run,
         IsError(code) ? Compose("%s %d invalid : error %d\n", word, recordNumber, number)
                       : Compose("%s %d : warning %d\n", word, recordNumber, number),
         recordText, code);
}

}  // namespace

void EmitAndLog(Conversion& run, const std::string& text) {
  // What the holdings file's reading says is said of that file.
  const std::string said = run.readingHoldings ? msg::kHoldingsFilePrefix + text : text;
  EmitMessage(said);
  if (run.log) WriteText(run.log, said);
}

void ReportRecordProblem(Conversion& run, int32_t recordNumber, std::string_view recordText, RecordProblem code) {
  ReportProblem(run, RecordWord(run), recordNumber, recordText, code);
}

void ReportHoldingsFileProblem(Conversion& run, int32_t recordNumber, std::string_view recordText,
                               RecordProblem code) {
  ReportProblem(run, "Holdings file record", recordNumber, recordText, code);
}

void ReportDamagedRecord(Conversion& run, int32_t recordNumber, uint64_t offset, uint64_t bytes,
                         std::string_view recordText) {
  constexpr RecordProblem code = RecordProblem::kDamaged;
  Report(run,
         Compose("%s %d invalid : error %d at byte %llu, %llu bytes\n", RecordWord(run), recordNumber,
                 static_cast<int>(code), static_cast<unsigned long long>(offset),
                 static_cast<unsigned long long>(bytes)),
         recordText, code);
  ++run.damaged;
}

void ReportRepairedRecord(Conversion& run, int32_t recordNumber, uint64_t offset, std::string_view recordText) {
  LogWithRecordText(run,
                    Compose("%s %d repaired : lengths counted in characters, at byte %llu\n", RecordWord(run),
                            recordNumber, static_cast<unsigned long long>(offset)),
                    recordText);
}

namespace {

void LogLine(Conversion& run, const std::string& line) {
  if (run.log) WriteText(run.log, line);
}

}  // namespace

void LogUnreadable(Conversion& run, int32_t recordNumber, int16_t tag) {
  LogLine(run, Compose("Record %d field %03d : characters that could not be read written as U+FFFD\n\n", recordNumber,
                       static_cast<int>(tag)));
}

void LogCharactersLost(Conversion& run, int32_t recordNumber) {
  LogLine(run, Compose("Record %d : characters not in the code page written as ?\n\n", recordNumber));
}

void LogReadAsUtf8(Conversion& run, int32_t recordNumber) {
  LogLine(run, Compose("Record %d : marked MARC-8, but its text is UTF-8: records like it are read as UTF-8\n\n",
                       recordNumber));
}

}  // namespace zeb
