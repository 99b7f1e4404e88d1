#include "convert.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "ascii.h"
#include "config.h"
#include "marcxml.h"
#include "messages.h"
#include "numbers.h"
#include "platform/platform.h"
#include "run.h"
#include "setup.h"
#include "state.h"
#include "textfile.h"

namespace zeb {

namespace {

constexpr int32_t kLengthDigits = 5;

class WaitCursor {
 public:
  WaitCursor() { platform::ShowWaitCursor(); }
  ~WaitCursor() { platform::RestoreCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// Closes the run's files whatever ends the run, so nothing later writes into
// a closed file.
class RunFiles {
 public:
  explicit RunFiles(Conversion& run) : run_(run) {}
  ~RunFiles() { CloseAll(); }
  RunFiles(const RunFiles&) = delete;
  RunFiles& operator=(const RunFiles&) = delete;

  // Closes the output file; false when some of what was written to it could
  // not be stored.
  bool CloseOutput() { return Close(run_.output); }
  void CloseAll() {
    Close(run_.log);
    Close(run_.output);
    Close(run_.input);
  }

 private:
  static bool Close(TextFile*& file) {
    if (!file) return true;
    TextFile* closing = file;
    file = nullptr;
    return CloseFile(closing) == 1;
  }

  Conversion& run_;
};

// Emits a message and writes the same text to the run's log, if it has one.
void EmitAndLog(Conversion& run, const std::string& text) {
  EmitMessage(text);
  if (run.log) WriteText(run.log, text);
}

// The five characters as the message shows them: each widened as a signed
// character, so a byte from 0x80 up prints as ffffff80 and on.
std::string NonNumericMessage(const char (&field)[kLengthDigits]) {
  auto shown = [&](int i) { return static_cast<unsigned>(static_cast<int32_t>(static_cast<signed char>(field[i]))); };
  const char* lineEnd = engine().lineEnd.c_str();
  return Compose("Error; non-numerics in length:%x %x %x %x %x Processing terminated%s%s", shown(0), shown(1),
                 shown(2), shown(3), shown(4), lineEnd, lineEnd);
}

// Reads one record whose length field has been read into `record` and
// handles it. Lengths above the old 32767 limit are records like any other,
// up to the 99999 the field can hold. The record's text goes into its
// pending row, and `record` gets an empty buffer in exchange, ready for the
// next record.
void ReadRecord(Conversion& run, int32_t recordNumber, const char (&field)[kLengthDigits], int32_t length,
                std::string& record) {
  record.clear();
  record.reserve(static_cast<size_t>(length));
  record.append(field, kLengthDigits);
  if (ReadBlockAppending(run.input, length - kLengthDigits, record) != 1) {
    run.halt.code = HaltCode::kShortRecord;
    ReportRecordProblem(run, recordNumber, {}, RecordProblem::kShortRecord);
    return;
  }
  HandleRecord(run, recordNumber, run.pending.AddSwapping(record, run.halt));
}

// Reads record after record until the input ends or the run must stop.
// Answers true when the reading stopped at a length field with a non-digit.
// A record that lies whole in the input file's buffer and needs no
// translation is handled where it lies; any other is read into a buffer of
// its own. The bytes taken are the same either way.
bool ReadRecords(Conversion& run) {
  const int16_t intervening = run.settings.intervening;
  int32_t recordNumber = 0;
  char field[kLengthDigits];
  std::string record;  // the buffer a record is read into when not in place
  for (;;) {
    // The length field, looked at in place when it can be.
    const std::string_view head = PeekPlain(run.input, kLengthDigits);
    const bool headInPlace = head.size() == kLengthDigits;
    if (headInPlace)
      std::memcpy(field, head.data(), kLengthDigits);
    else if (ReadBlock(run.input, kLengthDigits, field) != 1)
      break;
    if (run.halt.Halted()) break;
    ++recordNumber;
    for (char c : field) {
      if (!ascii::IsDigit(c)) {
        EmitAndLog(run, NonNumericMessage(field));
        ++run.errors;
        return true;
      }
    }
    const int32_t length = DigitsValue({field, kLengthDigits});
    if (length <= kLengthDigits) break;
    const std::string_view whole = headInPlace ? PeekPlain(run.input, length) : std::string_view();
    // Making room for the record may have moved the buffer; the rows that
    // referred to it have been given copies, or the run halted.
    if (run.halt.Halted()) break;
    if (whole.size() == static_cast<size_t>(length)) {
      PassChars(run.input, whole.size());
      // Its pending row refers to it where the buffer holds it.
      HandleRecord(run, recordNumber, run.pending.AddInPlace(whole, run.halt));
    } else {
      if (headInPlace) PassChars(run.input, kLengthDigits);
      ReadRecord(run, recordNumber, field, length, record);
    }
    if (intervening > 0) SkipChars(run.input, intervening);
  }
  return false;
}

// Opens the run's files; false, with its message, when one cannot be had.
bool OpenRunFiles(Conversion& run, const char* inputPath, const char* outputPath, const char* logPath) {
  const char* lineEnd = engine().lineEnd.c_str();
  if (OpenTextFile(inputPath, 0, &run.input) != 0) {
    EmitMessage(Compose("Error %d : Cannot open input file%s", 1, lineEnd));
    return false;
  }
  run.WatchInput();
  if (OpenTextFile(outputPath, 1, &run.output) != 0) {
    EmitMessage(Compose("Error %d : Cannot create output file%s", 1, lineEnd));
    return false;
  }
  if (logPath && OpenTextFile(logPath, 1, &run.log) != 0) {
    EmitMessage(Compose("Error %d : Cannot create log file%s", 1, lineEnd));
    return false;
  }
  return true;
}

void PerformRun(Conversion& run, const char* inputPath, const char* outputPath, const char* logPath) {
  RunFiles files(run);
  const char* lineEnd = engine().lineEnd.c_str();
  bool interrupted = false;
  try {
    if (!OpenRunFiles(run, inputPath, outputPath, logPath)) return;
    EmitMessage(Compose("Conversion underway. Please wait%s", lineEnd));
    // XML records take the same road from here as exchange records.
    interrupted = LooksLikeXml(run.input) ? ReadXmlRecords(run) : ReadRecords(run);
    // A length that could not be read leaves the held group unknown to be
    // complete: its records are reported as still pending, as any are.
    if (!interrupted) EndOfInput(run);
  } catch (const std::bad_alloc&) {
    // A shortage while the files are opened or a record is read or handled
    // halts the run; what was written so far stays, and the run ends as any
    // halted run does.
    run.halt.OutOfMemory();
  }

  // Records still waiting at a normal end never found their bibliographic
  // record; after a halt they are dropped unreported.
  PendingTable& table = run.pending;
  if (!run.halt.Halted()) {
    for (int16_t row = 0; row < table.count && row < kPendingRows; ++row)
      ReportRecordProblem(run, table.rows[row].recordNumber, table.rows[row].text, RecordProblem::kNoBibliographic);
  }
  table.Clear();
  run.store.ReleaseAll();

  // Output that did not reach the disk is a failed run, not a complete one.
  if (!files.CloseOutput()) {
    EmitAndLog(run, Compose("Error %d : Cannot write output file%s", 1, lineEnd));
    ++run.errors;
    interrupted = true;
  }
  interrupted = interrupted || run.halt.Halted();
  if (run.seemsToFollow)
    EmitMessage(Compose(
        "Holdings records seem to follow their bibliographic records: choose a format whose holdings follow them.%s",
        lineEnd));
  EmitAndLog(run, Compose(interrupted ? "Conversion interrupted : records processed %ld records output %ld%s"
                                      : "Conversion complete : records processed %ld records output %ld%s",
                          static_cast<long>(run.recordsProcessed), static_cast<long>(run.recordsOutput), lineEnd));
  EmitAndLog(run, Compose("Errors %d Warnings %d%s", run.errors, run.warnings, lineEnd));
}

}  // namespace

int32_t RunConvert(int32_t type, const char* inputPath, const char* outputPath, const char* logPath,
                   const char* interveningText) {
  // A callback that starts a conversion while one is underway would run it
  // inside the other, over the same files and message texts: such a call
  // does nothing.
  static bool underway = false;
  if (underway) return 1;
  underway = true;
  struct Done {
    ~Done() { underway = false; }
  } done;

  engine().lineEnd = "\r\n";
  RunSettings settings;
  settings.marcType = Low16(type);
  settings.intervening = Low16(interveningText ? AtoiView(interveningText) : 0);
  if (SetupRun(settings) == 0) return 1;

  std::unique_ptr<Conversion> run;
  try {
    run = std::make_unique<Conversion>(std::move(settings));
  } catch (const std::bad_alloc&) {
    Halt().OutOfMemory();  // no run to halt, but the user hears why nothing happens
    return 1;
  }
  const QuietMessageTexts quiet;
  const WaitCursor cursor;
  PerformRun(*run, inputPath, outputPath, logPath);
  return 1;
}

}  // namespace zeb
