#include "convert.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ascii.h"
#include "config.h"
#include "marcxml.h"
#include "messages.h"
#include "numbers.h"
#include "platform/platform.h"
#include "run.h"
#include "setup.h"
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
  // The same for the log, after which nothing more is written to it.
  bool CloseLog() { return Close(run_.log); }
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
  return Compose(msg::kNonNumericLength, shown(0), shown(1),
                 shown(2), shown(3), shown(4), kLineEnd, kLineEnd);
}

constexpr char kRecordTerminator = 0x1d;
// A damaged record's first characters, as the log quotes them.
constexpr size_t kQuotedChars = 80;

bool AllDigits(const char (&field)[kLengthDigits]) {
  return std::all_of(std::begin(field), std::end(field), [](char c) { return ascii::IsDigit(c); });
}

// A damaged record whose first characters `seen` (from its first length
// character on) have been read, up to its record terminator when `ended`:
// otherwise the input is passed to just after the next one, or to its end.
// The record is reported as starting at byte `offset`.
void SkipDamaged(Conversion& run, int32_t recordNumber, uint64_t offset, std::string seen, bool ended) {
  if (seen.size() > kQuotedChars) seen.resize(kQuotedChars);
  if (!ended) SkipThrough(run.input, kRecordTerminator, seen, kQuotedChars);
  ReportDamagedRecord(run, recordNumber, offset, seen);
}

// The same for a damaged record whose first characters `seen` still lie
// unread where the input file's buffer holds them: it ends at the first
// record terminator among them, if there is one.
void SkipDamagedInPlace(Conversion& run, int32_t recordNumber, uint64_t offset, std::string_view seen) {
  const size_t terminator = seen.find(kRecordTerminator);
  const bool ended = terminator != std::string_view::npos;
  if (ended) seen = seen.substr(0, terminator + 1);
  // A copy: passing the characters lets the buffer move.
  std::string quoted(seen.substr(0, kQuotedChars));
  PassChars(run.input, seen.size());
  SkipDamaged(run, recordNumber, offset, std::move(quoted), ended);
}

// Reads one record whose length field has been read into `record` and
// handles it. Lengths above the old 32767 limit are records like any other,
// up to the 99999 the field can hold. The record's text goes into its
// pending row, and `record` gets an empty buffer in exchange, ready for the
// next record. A run that goes on past damaged records reads no further
// than a record terminator, so that a record that ends before its length
// says loses nothing of the next one.
void ReadRecord(Conversion& run, int32_t recordNumber, uint64_t offset, const char (&field)[kLengthDigits],
                int32_t length, std::string& record) {
  record.clear();
  record.reserve(static_cast<size_t>(length));
  record.append(field, kLengthDigits);
  if (run.settings.recover) {
    ReadThrough(run.input, length - kLengthDigits, kRecordTerminator, record);
    const bool ended = record.back() == kRecordTerminator;
    if (record.size() != static_cast<size_t>(length) || !ended) {
      SkipDamaged(run, recordNumber, offset, record.substr(0, kQuotedChars), ended);
      return;
    }
  } else if (ReadBlockAppending(run.input, length - kLengthDigits, record) != 1) {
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
//
// A run that goes on past damaged records takes a length field with a
// non-digit, a length of 5 or less, and a length that does not end on the
// record's first terminator (or runs past the end of the input) as the mark
// of a damaged record: that record reaches to its first record terminator,
// and the reading goes on after it.
bool ReadRecords(Conversion& run) {
  const int16_t intervening = run.settings.intervening;
  const bool recover = run.settings.recover;
  int32_t recordNumber = 0;
  char field[kLengthDigits];
  std::string record;  // the buffer a record is read into when not in place
  for (;;) {
    const uint64_t offset = recover ? ReadOffset(run.input) : 0;
    // The length field, looked at in place when it can be.
    const std::string_view head = PeekPlain(run.input, kLengthDigits);
    const bool headInPlace = head.size() == kLengthDigits;
    if (headInPlace) {
      std::memcpy(field, head.data(), kLengthDigits);
    } else if (recover) {
      // A record terminator among the last few characters ends a damaged
      // record there; fewer than five others end the input.
      std::string got;
      ReadThrough(run.input, kLengthDigits, kRecordTerminator, got);
      if (got.empty() || (got.size() < kLengthDigits && got.back() != kRecordTerminator)) break;
      if (run.halt.Halted()) break;
      if (got.back() == kRecordTerminator) {
        SkipDamaged(run, ++recordNumber, offset, got, true);
        if (intervening > 0) SkipChars(run.input, intervening);
        continue;
      }
      std::memcpy(field, got.data(), kLengthDigits);
    } else if (ReadBlock(run.input, kLengthDigits, field) != 1) {
      break;
    }
    if (run.halt.Halted()) break;
    ++recordNumber;
    const bool digits = AllDigits(field);
    if (!digits && !recover) {
      EmitAndLog(run, NonNumericMessage(field));
      ++run.errors;
      return true;
    }
    const int32_t length = digits ? DigitsValue({field, kLengthDigits}) : 0;
    if (length <= kLengthDigits && !recover) break;
    if (length <= kLengthDigits) {
      if (headInPlace)
        SkipDamagedInPlace(run, recordNumber, offset, head);
      else
        SkipDamaged(run, recordNumber, offset, std::string(field, kLengthDigits), false);
      if (intervening > 0) SkipChars(run.input, intervening);
      continue;
    }
    const std::string_view whole = headInPlace ? PeekPlain(run.input, length) : std::string_view();
    // Making room for the record may have moved the buffer; the rows that
    // referred to it have been given copies, or the run halted.
    if (run.halt.Halted()) break;
    if (whole.size() == static_cast<size_t>(length)) {
      // A record ends at its first terminator, wherever it is read.
      if (recover && whole.find(kRecordTerminator) != whole.size() - 1) {
        SkipDamagedInPlace(run, recordNumber, offset, whole);
      } else {
        PassChars(run.input, whole.size());
        // Its pending row refers to it where the buffer holds it.
        HandleRecord(run, recordNumber, run.pending.AddInPlace(whole, run.halt));
      }
    } else {
      if (headInPlace) PassChars(run.input, kLengthDigits);
      ReadRecord(run, recordNumber, offset, field, length, record);
    }
    if (intervening > 0) SkipChars(run.input, intervening);
  }
  return false;
}

// Why the run may not write its output or log where it was told to: the
// file named is the input, or the log is the output, by whatever names
// they reach it. Its message, or none when the files are all different.
// Only names of files that exist are compared here; a log that names the
// output file before it exists is caught once the output is created.
std::optional<std::string> SameFileRefusal(const char* inputPath, const char* outputPath, const char* logPath) {
  const auto identify = [](const char* path) {
    return path ? platform::IdentifyFile(path) : std::optional<platform::FileIdentity>();
  };
  const std::optional<platform::FileIdentity> input = identify(inputPath);
  const std::optional<platform::FileIdentity> output = identify(outputPath);
  const std::optional<platform::FileIdentity> log = identify(logPath);
  if (input && output == input) return Compose(msg::kOutputIsInput, 1, kLineEnd);
  if (input && log == input) return Compose(msg::kLogIsInput, 1, kLineEnd);
  if (output && log == output) return Compose(msg::kLogIsOutput, 1, kLineEnd);
  return std::nullopt;
}

// Opens the run's files; false, with its message, when one cannot be had.
// Nothing is created or emptied before the names are known to be three
// different files, and a refusal leaves no file behind that the run made.
bool OpenRunFiles(Conversion& run, const char* inputPath, const char* outputPath, const char* logPath) {
  if (OpenTextFile(inputPath, 0, &run.input) != 0) {
    EmitMessage(Compose(msg::kCannotOpenInput, 1, kLineEnd));
    return false;
  }
  run.WatchInput();
  if (const std::optional<std::string> refusal = SameFileRefusal(inputPath, outputPath, logPath)) {
    EmitMessage(*refusal);
    return false;
  }
  const bool outputExisted = outputPath && platform::IdentifyFile(outputPath).has_value();
  if (OpenTextFile(outputPath, 1, &run.output) != 0) {
    EmitMessage(Compose(msg::kCannotCreateOutput, 1, kLineEnd));
    return false;
  }
  if (logPath && !outputExisted) {
    // The output is there now: a log of another spelling may name it.
    const std::optional<platform::FileIdentity> output = platform::IdentifyFile(outputPath);
    if (output && platform::IdentifyFile(logPath) == output) {
      CloseFile(run.output);
      run.output = nullptr;
      platform::RemoveFile(outputPath);
      EmitMessage(Compose(msg::kLogIsOutput, 1, kLineEnd));
      return false;
    }
  }
  if (logPath && OpenTextFile(logPath, 1, &run.log) != 0) {
    EmitMessage(Compose(msg::kCannotCreateLog, 1, kLineEnd));
    return false;
  }
  return true;
}

void PerformRun(Conversion& run, const char* inputPath, const char* outputPath, const char* logPath) {
  RunFiles files(run);
  bool interrupted = false;
  try {
    if (!OpenRunFiles(run, inputPath, outputPath, logPath)) return;
    EmitMessage(Compose(msg::kUnderway, kLineEnd));
    // XML records take the same road from here as exchange records.
    run.xmlInput = LooksLikeXml(run.input);
    interrupted = run.xmlInput ? ReadXmlRecords(run) : ReadRecords(run);
    // A length that could not be read leaves the held group unknown to be
    // complete: its records are reported as still pending, as any are.
    if (!interrupted && !ReadFailed(run.input)) EndOfInput(run);
  } catch (const std::bad_alloc&) {
    // A shortage while the files are opened or a record is read or handled
    // halts the run; what was written so far stays, and the run ends as any
    // halted run does.
    run.halt.OutOfMemory();
  }

  // Records still waiting at a normal end never found their bibliographic
  // record; after a halt, or where the input could not be read on, they are
  // dropped unreported.
  const bool readFailed = ReadFailed(run.input) == 1;
  PendingTable& table = run.pending;
  if (!run.halt.Halted() && !readFailed) {
    for (int16_t row = 0; row < table.count && row < kPendingRows; ++row)
      ReportRecordProblem(run, table.rows[row].recordNumber, table.rows[row].text, RecordProblem::kNoBibliographic);
  }
  table.Clear();
  run.store.ReleaseAll();

  // Output that did not reach the disk is a failed run, not a complete one.
  if (!files.CloseOutput()) {
    EmitAndLog(run, Compose(msg::kCannotWriteOutput, 1, kLineEnd));
    ++run.errors;
    interrupted = true;
  }
  // So is input that could not be read to its end.
  if (readFailed) {
    EmitAndLog(run, Compose(msg::kCannotReadInput, 1, kLineEnd));
    ++run.errors;
    interrupted = true;
  }
  // And a log that lost what was written to it: what it has is not all.
  const auto logLost = [&] {
    EmitMessage(Compose(msg::kCannotWriteLog, 1, kLineEnd));
    ++run.errors;
    interrupted = true;
  };
  if (run.log && FlushFile(run.log) != 1) {
    files.CloseLog();
    logLost();
  }
  interrupted = interrupted || run.halt.Halted();
  if (run.seemsToFollow)
    EmitMessage(Compose(
        msg::kSeemsToFollow,
        kLineEnd));
  // The closing messages, composed when needed: a log that fails while
  // they are written changes what they say.
  const auto closing = [&] {
    std::vector<std::string> texts = {Compose(interrupted ? msg::kInterrupted : msg::kComplete,
                                              static_cast<long>(run.recordsProcessed),
                                              static_cast<long>(run.recordsOutput), kLineEnd)};
    if (run.settings.recover) texts.push_back(Compose(msg::kDamagedSkipped, run.damaged, kLineEnd));
    if (const RunCharacters* characters = run.characters.get()) {
      if (characters->readAsUtf8 != 0) texts.push_back(Compose(msg::kReadAsUtf8, characters->readAsUtf8, kLineEnd));
      if (characters->unreadable != 0) texts.push_back(Compose(msg::kUnreadable, characters->unreadable, kLineEnd));
      if (run.settings.charset == OutputCharset::kCp1252)
        texts.push_back(Compose(msg::kNotInCodePage, characters->lost, kLineEnd));
    }
    texts.push_back(Compose(msg::kCounts, run.errors, run.warnings, kLineEnd));
    return texts;
  };
  // The log gets the closing messages first: when they do not reach it,
  // the ones shown say so.
  if (run.log) {
    std::string all;
    for (const std::string& text : closing()) all += text;
    WriteText(run.log, all);
    if (!files.CloseLog()) logLost();
  }
  for (const std::string& text : closing()) EmitMessage(text);
}

}  // namespace

int32_t RunConvert(const ConvertOptions& options) {
  // A callback that starts a conversion while one is underway would run it
  // inside the other, over the same files and message texts: such a call
  // does nothing.
  static bool underway = false;
  if (underway) return 1;
  underway = true;
  struct Done {
    ~Done() { underway = false; }
  } done;

  RunSettings settings;
  settings.marcType = Low16(options.type);
  settings.recover = (options.flags & ZEB_CONVERT_RECOVER) != 0;
  settings.intervening = Low16(options.interveningText ? AtoiView(options.interveningText) : 0);
  settings.charset = static_cast<OutputCharset>(options.charset);
  if (SetupRun(settings) == 0) return 1;

  std::unique_ptr<Conversion> run;
  try {
    run = std::make_unique<Conversion>(std::move(settings));
  } catch (const std::bad_alloc&) {
    Halt().OutOfMemory();  // no run to halt, but the user hears why nothing happens
    return 1;
  }
  const WaitCursor cursor;
  PerformRun(*run, options.inputPath, options.outputPath, options.logPath);
  return 1;
}

int32_t RunConvertEx(const ConvertOptions* given) {
  if (!given) {
    EmitMessage(Compose(msg::kNoOptions, 1, kLineEnd));
    return 1;
  }
  if (given->size < ZEB_CONVERT_OPTIONS_SIZE_V1) {
    EmitMessage(Compose(msg::kOptionsTooShort, 1, static_cast<unsigned>(given->size),
                        static_cast<unsigned>(ZEB_CONVERT_OPTIONS_SIZE_V1), kLineEnd));
    return 1;
  }
  // A caller built against a newer header gives more than this engine
  // knows: the fields it knows are read, the rest left alone. An older one
  // gives less: the fields it did not know keep their defaults.
  ConvertOptions options{};
  std::memcpy(&options, given, std::min<size_t>(given->size, sizeof options));
  options.size = sizeof options;
  // A flag this engine does not know asks for something it cannot do: a run
  // without it would be a silent wrong result.
  constexpr uint32_t kKnownFlags = ZEB_CONVERT_RECOVER;
  if ((options.flags & ~kKnownFlags) != 0) {
    EmitMessage(Compose(msg::kUnknownOptions, 1, static_cast<unsigned>(options.flags & ~kKnownFlags), kLineEnd));
    return 1;
  }
  if (options.charset >= std::size(kCharsetNames)) {
    EmitMessage(Compose(msg::kUnknownCharset, 1, static_cast<unsigned>(options.charset), kLineEnd));
    return 1;
  }
  return RunConvert(options);
}

}  // namespace zeb
