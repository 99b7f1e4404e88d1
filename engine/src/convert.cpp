#include "convert.h"

#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "ascii.h"
#include "extract.h"
#include "messages.h"
#include "numbers.h"
#include "platform/platform.h"
#include "record.h"
#include "setup.h"
#include "state.h"
#include "store.h"
#include "textfile.h"

namespace zeb {

namespace {

constexpr int32_t kLengthDigits = 5;

// The two message texts read as empty while a run writes its output, and are
// given back afterwards. Each keeps its own buffer throughout, so a pointer
// the program took to it stays good.
class QuietMessageTexts {
 public:
  QuietMessageTexts() {
    // Both copies are made before either text changes, so a failed copy
    // leaves the texts as they were.
    ConfigTexts& config = engine().config;
    savedPreceding_ = config.preceding;
    savedOverride_ = config.override;
    if (config.preceding) config.preceding->clear();
    if (config.override) config.override->clear();
  }
  ~QuietMessageTexts() {
    if (savedPreceding_) engine().config.preceding->assign(*savedPreceding_);
    if (savedOverride_) engine().config.override->assign(*savedOverride_);
  }
  QuietMessageTexts(const QuietMessageTexts&) = delete;
  QuietMessageTexts& operator=(const QuietMessageTexts&) = delete;

 private:
  std::optional<std::string> savedPreceding_;
  std::optional<std::string> savedOverride_;
};

class WaitCursor {
 public:
  WaitCursor() { platform::ShowWaitCursor(); }
  ~WaitCursor() { platform::RestoreCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// The run's three files, known to the run state while open so that the other
// modules write through it. Whatever ends the run, they are closed and
// forgotten, so nothing later writes into a closed file.
class RunFiles {
 public:
  RunFiles() = default;
  ~RunFiles() { CloseAll(); }
  RunFiles(const RunFiles&) = delete;
  RunFiles& operator=(const RunFiles&) = delete;

  // Closes the output file; false when some of what was written to it could
  // not be stored.
  bool CloseOutput() { return Close(run().output); }
  void CloseAll() {
    Close(run().log);
    Close(run().output);
    Close(run().input);
  }

 private:
  static bool Close(TextFile*& file) {
    if (!file) return true;
    TextFile* closing = file;
    file = nullptr;
    return CloseFile(closing) == 1;
  }
};

// Emits a message and writes the same text to the run's log, if it has one.
void EmitAndLog(const std::string& text) {
  EmitMessage(text);
  if (run().log) WriteText(run().log, text);
}

// The five characters as the message shows them: each widened as a signed
// character, so a byte from 0x80 up prints as ffffff80 and on.
std::string NonNumericMessage(const char (&field)[kLengthDigits]) {
  auto shown = [&](int i) { return static_cast<unsigned>(static_cast<int32_t>(static_cast<signed char>(field[i]))); };
  const char* lineEnd = engine().lineEnd.c_str();
  return Compose("Error; non-numerics in length:%x %x %x %x %x Processing terminated%s%s", shown(0), shown(1),
                 shown(2), shown(3), shown(4), lineEnd, lineEnd);
}

// A bibliographic record closes a group: it and the records pending before
// it become output lines, and the table starts afresh. Any other record
// waits for the next bibliographic one. `row` holds the record just read;
// -1 (no row was free) means the run has been halted.
void HandleRecordInRow(int32_t recordNumber, int32_t bodyLength, int16_t row) {
  RunState& state = run();
  PendingTable& table = pendingTable();
  state.currentRow = row;
  PendingRecord& current = table.rows[row];
  AnalyseRecord(recordNumber, bodyLength, current.text, row);
  if (current.kind != 1) return;

  ClearDataStore();
  if (ProcessBibliographic(row) != 0) {
    // Rejected; what was pending before it waits for the next one.
    ReleasePending(row);
    table.count = row;
    return;
  }
  const int32_t linkNumber = current.linkNumber;
  for (int16_t earlier = 0; earlier < row; ++earlier) {
    const PendingRecord& holdings = table.rows[earlier];
    if (int16_t code = ProcessHoldings(earlier, linkNumber); code != 0)
      ReportRecordProblem(holdings.recordNumber, holdings.text, code);
    ReleasePending(earlier);
  }
  ReleasePending(row);
  WriteOutputRecord();
  table.count = 0;
}

// The same for the row a record was just given (or -1), halting the run
// for want of memory when handling it needs more than there is.
void HandleRecord(int32_t recordNumber, int32_t bodyLength, int16_t row) {
  if (row < 0) return;
  try {
    HandleRecordInRow(recordNumber, bodyLength, row);
  } catch (const std::bad_alloc&) {
    HaltOutOfMemory();
  }
}

// Reads one record whose length field has been read into `record` and
// handles it. Lengths above the old 32767 limit are records like any other,
// up to the 99999 the field can hold. The record's text goes into its
// pending row, and `record` gets an empty buffer in exchange, ready for the
// next record.
void ReadRecord(int32_t recordNumber, const char (&field)[kLengthDigits], int32_t length, std::string& record) {
  RunState& state = run();
  record.clear();
  try {
    record.reserve(static_cast<size_t>(length));
  } catch (const std::bad_alloc&) {
    state.haltCode = 10;
    return;
  }
  record.append(field, kLengthDigits);
  if (ReadBlockAppending(state.input, length - kLengthDigits, record) != 1) {
    state.haltCode = 13;
    ReportRecordProblem(recordNumber, {}, 13);
    return;
  }
  HandleRecord(recordNumber, length - kLengthDigits, AddPendingSwapping(record));
}

// Reads record after record until the input ends or the run must stop.
// Answers true when the reading stopped at a length field with a non-digit.
// A record that lies whole in the input file's buffer and needs no
// translation is handled where it lies; any other is read into a buffer of
// its own. The bytes taken are the same either way.
bool ReadRecords() {
  RunState& state = run();
  const int16_t intervening = engine().intervening;
  int32_t recordNumber = 0;
  char field[kLengthDigits];
  std::string record;  // the buffer a record is read into when not in place
  for (;;) {
    // The length field, looked at in place when it can be.
    const std::string_view head = PeekPlain(state.input, kLengthDigits);
    const bool headInPlace = head.size() == kLengthDigits;
    if (headInPlace)
      std::memcpy(field, head.data(), kLengthDigits);
    else if (ReadBlock(state.input, kLengthDigits, field) != 1)
      break;
    if (state.haltCode != 0) break;
    ++recordNumber;
    for (char c : field) {
      if (!ascii::IsDigit(c)) {
        EmitAndLog(NonNumericMessage(field));
        ++state.errors;
        return true;
      }
    }
    const int32_t length = DigitsValue({field, kLengthDigits});
    if (length <= kLengthDigits) break;
    const std::string_view whole = headInPlace ? PeekPlain(state.input, length) : std::string_view();
    // Making room for the record may have moved the buffer; the rows that
    // referred to it have been given copies, or the run halted.
    if (state.haltCode != 0) break;
    if (whole.size() == static_cast<size_t>(length)) {
      PassChars(state.input, whole.size());
      // Its pending row refers to it where the buffer holds it.
      HandleRecord(recordNumber, length - kLengthDigits, AddPendingInPlace(whole));
    } else {
      if (headInPlace) PassChars(state.input, kLengthDigits);
      ReadRecord(recordNumber, field, length, record);
    }
    if (intervening > 0) SkipChars(state.input, intervening);
  }
  return false;
}

// Opens the run's files; false, with its message, when one cannot be had.
bool OpenRunFiles(const char* inputPath, const char* outputPath, const char* logPath) {
  RunState& state = run();
  const char* lineEnd = engine().lineEnd.c_str();
  if (OpenTextFile(inputPath, 0, &state.input) != 0) {
    EmitMessage(Compose("Error %d : Cannot open input file%s", 1, lineEnd));
    return false;
  }
  // Records are read where the input's buffer holds them; before its
  // characters move, the records still waiting get copies of their own.
  SetMoveHook(state.input, DetachPending);
  if (OpenTextFile(outputPath, 1, &state.output) != 0) {
    EmitMessage(Compose("Error %d : Cannot create output file%s", 1, lineEnd));
    return false;
  }
  if (logPath && OpenTextFile(logPath, 1, &state.log) != 0) {
    EmitMessage(Compose("Error %d : Cannot create log file%s", 1, lineEnd));
    return false;
  }
  return true;
}

void PerformRun(const char* inputPath, const char* outputPath, const char* logPath) {
  run() = RunState{};
  ClearPendingTable();
  ClearDataStore();
  RunFiles files;
  if (!OpenRunFiles(inputPath, outputPath, logPath)) return;

  RunState& state = run();
  const char* lineEnd = engine().lineEnd.c_str();
  EmitMessage(Compose("Conversion underway. Please wait%s", lineEnd));
  bool interrupted = false;
  {
    const RunExtraction extraction;
    interrupted = ReadRecords();
  }

  // Records still waiting at a normal end never found their bibliographic
  // record; after a halt they are dropped unreported.
  if (state.haltCode == 0) {
    const PendingTable& table = pendingTable();
    for (int16_t row = 0; row < table.count && row < kPendingRows; ++row)
      ReportRecordProblem(table.rows[row].recordNumber, table.rows[row].text, 1);
  }
  ClearPendingTable();
  ReleaseDataStore();

  // Output that did not reach the disk is a failed run, not a complete one.
  if (!files.CloseOutput()) {
    EmitAndLog(Compose("Error %d : Cannot write output file%s", 1, lineEnd));
    ++state.errors;
    interrupted = true;
  }
  interrupted = interrupted || state.haltCode != 0;
  EmitAndLog(Compose(interrupted ? "Conversion interrupted : records processed %ld records output %ld%s"
                                 : "Conversion complete : records processed %ld records output %ld%s",
                     static_cast<long>(state.recordsProcessed), static_cast<long>(state.recordsOutput), lineEnd));
  EmitAndLog(Compose("Errors %d Warnings %d%s", state.errors, state.warnings, lineEnd));
}

}  // namespace

int32_t RunConvert(int32_t type, const char* inputPath, const char* outputPath, const char* logPath,
                   const char* interveningText) {
  // A callback that starts a conversion while one is underway would pull the
  // files and tables from under the running one: such a call does nothing.
  static bool underway = false;
  if (underway) return 1;
  underway = true;
  struct Done {
    ~Done() { underway = false; }
  } done;
  try {
    EngineState& state = engine();
    state.marcType = Low16(type);
    state.lineEnd = "\r\n";
    state.intervening = Low16(interveningText ? AtoiView(interveningText) : 0);
    if (SetupRun(state.fields) == 0) return 1;

    QuietMessageTexts quiet;
    WaitCursor cursor;
    PerformRun(inputPath, outputPath, logPath);
  } catch (...) {
    // Nothing may leave the library; the files are closed and the texts
    // given back on the way out, and the caller gets its 1 as always.
  }
  return 1;
}

}  // namespace zeb
