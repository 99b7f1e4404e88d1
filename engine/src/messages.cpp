#include "messages.h"

#include <cstdarg>
#include <cstdio>
#include <optional>
#include <utility>

#include "holdings_join.h"
#include "record.h"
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

// The same, counting the problem, and telling the run's problem observer.
void Report(Conversion& run, std::string line, int32_t recordNumber, std::string_view recordText, RecordProblem code,
            uint64_t offset, bool inHoldingsFile) {
  LogWithRecordText(run, std::move(line), recordText);
  if (const RunObservers& observers = run.observers; observers.recordProblem) {
    const RecordLabel label = LabelOf(recordText, run.settings.charset, run.xmlInput);
    observers.recordProblem(recordNumber, label.controlNumber.c_str(), label.title.c_str(),
                            static_cast<int16_t>(code), offset, inHoldingsFile ? 1 : 0, observers.recordProblemValue);
  }
  if (IsError(code))
    ++run.errors;
  else
    ++run.warnings;
}

// What a record report calls a record of the file being read.
const char* RecordWord(const Conversion& run) { return run.readingHoldings ? "Holdings file record" : "Record"; }

void ReportProblem(Conversion& run, const char* word, int32_t recordNumber, std::string_view recordText,
                   RecordProblem code, uint64_t offset, bool inHoldingsFile) {
  const int number = static_cast<int16_t>(code);
  Report(run,
         IsError(code) ? Compose("%s %d invalid : error %d\n", word, recordNumber, number)
                       : Compose("%s %d : warning %d\n", word, recordNumber, number),
         recordNumber, recordText, code, offset, inHoldingsFile);
}

}  // namespace

void EmitAndLog(Conversion& run, const std::string& text) {
  // What the holdings file's reading says is said of that file.
  const std::string said = run.readingHoldings ? msg::kHoldingsFilePrefix + text : text;
  EmitMessage(said);
  if (run.log) WriteText(run.log, said);
}

void ReportRecordProblem(Conversion& run, int32_t recordNumber, std::string_view recordText, RecordProblem code,
                         uint64_t offset) {
  ReportProblem(run, RecordWord(run), recordNumber, recordText, code, offset, run.readingHoldings);
}

void ReportHoldingsFileProblem(Conversion& run, int32_t recordNumber, std::string_view recordText,
                               RecordProblem code, uint64_t offset) {
  ReportProblem(run, "Holdings file record", recordNumber, recordText, code, offset, true);
}

RecordLabel LabelOf(std::string_view record, OutputCharset charset, bool fromXml) {
  RecordLabel label;
  // A C string: the record ends at its first NUL, as the log shows it.
  record = record.substr(0, record.find('\0'));
  if (const std::optional<std::string_view> number = ControlFieldText(record, 1, false)) label.controlNumber = *number;
  std::optional<std::string_view> field;
  WalkDirectory(
      record, [](int16_t tag) { return tag == 245; },
      [&](const FieldEntry& entry, bool) {
        field = record.substr(entry.data, static_cast<size_t>(entry.length));
        return false;
      });
  if (!field) return label;
  std::string_view text = *field;
  std::optional<FieldCharacters> characters;
  if (charset != OutputCharset::kAsRead && !ReadsAsItStands(text)) {
    characters.emplace(charset);
    characters->StartRecord(record, fromXml);
    text = characters->Field(text, false);
  }
  // The first $a: from its code to the next delimiter.
  const size_t code = text.find("\x1f" "a");
  if (code == std::string_view::npos) return label;
  std::string_view value = text.substr(code + 2);
  value = value.substr(0, std::min(value.size(), value.find_first_of("\x1d\x1e\x1f")));
  const size_t first = value.find_first_not_of(' ');
  if (first == std::string_view::npos) return label;
  value = value.substr(first, value.find_last_not_of(' ') + 1 - first);
  label.title.assign(value);
  return label;
}

void ReportDamagedRecord(Conversion& run, int32_t recordNumber, uint64_t offset, uint64_t bytes,
                         std::string_view recordText) {
  constexpr RecordProblem code = RecordProblem::kDamaged;
  Report(run,
         Compose("%s %d invalid : error %d at byte %llu, %llu bytes\n", RecordWord(run), recordNumber,
                 static_cast<int>(code), static_cast<unsigned long long>(offset),
                 static_cast<unsigned long long>(bytes)),
         recordNumber, recordText, code, offset, run.readingHoldings);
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
