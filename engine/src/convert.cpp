#include "convert.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config.h"
#include "exchange_reader.h"
#include "formats.h"
#include "holdings_join.h"
#include "marcxml.h"
#include "messages.h"
#include "numbers.h"
#include "platform/platform.h"
#include "run.h"
#include "setup.h"
#include "textfile.h"

namespace zeb {

namespace {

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
    Close(run_.holdingsInput);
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

// The files a run is given: the holdings file is optional, as is the log.
struct RunPaths {
  const char* input = nullptr;
  const char* holdings = nullptr;
  const char* output = nullptr;
  const char* log = nullptr;
};

// Opens the run's files; false, with its message, when one cannot be had
// or may not be written. The output and the log are opened without being
// emptied, and only once the open files are known to be different ones
// (whatever names reached them, and whatever became of the names since)
// are they emptied: a refusal loses no byte of a file that was there, and
// leaves no file behind that the run made.
bool OpenRunFiles(Conversion& run, const RunPaths& paths) {
  const char* outputPath = paths.output;
  const char* logPath = paths.log;
  if (OpenTextFile(paths.input, 0, &run.input) != 0) {
    EmitMessage(Compose(msg::kCannotOpenInput, 1, kLineEnd));
    return false;
  }
  run.WatchInput();
  if (paths.holdings && OpenTextFile(paths.holdings, 0, &run.holdingsInput) != 0) {
    EmitMessage(Compose(msg::kCannotOpenHoldings, 1, kLineEnd));
    return false;
  }
  bool outputMade = false;
  bool logMade = false;
  const auto refuse = [&](const std::string& message) {
    const auto close = [](TextFile*& file, bool made, const char* path) {
      if (file) CloseFile(file);
      file = nullptr;
      if (made) platform::RemoveFile(path);
    };
    close(run.log, logMade, logPath);
    close(run.output, outputMade, outputPath);
    EmitMessage(message);
    return false;
  };
  if (OpenTextFileKept(outputPath, &run.output, outputMade) != 0) return refuse(Compose(msg::kCannotCreateOutput, 1, kLineEnd));
  const std::optional<platform::FileIdentity> input = IdentifyTextFile(run.input);
  const std::optional<platform::FileIdentity> holdings = IdentifyTextFile(run.holdingsInput);  // none without one
  const std::optional<platform::FileIdentity> output = IdentifyTextFile(run.output);
  if (input && holdings == input) return refuse(Compose(msg::kHoldingsIsInput, 1, kLineEnd));
  if (input && output == input) return refuse(Compose(msg::kOutputIsInput, 1, kLineEnd));
  if (holdings && output == holdings) return refuse(Compose(msg::kOutputIsHoldings, 1, kLineEnd));
  if (logPath) {
    if (OpenTextFileKept(logPath, &run.log, logMade) != 0) return refuse(Compose(msg::kCannotCreateLog, 1, kLineEnd));
    const std::optional<platform::FileIdentity> log = IdentifyTextFile(run.log);
    if (input && log == input) return refuse(Compose(msg::kLogIsInput, 1, kLineEnd));
    if (holdings && log == holdings) return refuse(Compose(msg::kLogIsHoldings, 1, kLineEnd));
    if (output && log == output) return refuse(Compose(msg::kLogIsOutput, 1, kLineEnd));
  }
  if (EmptyTextFile(run.output) != 1) return refuse(Compose(msg::kCannotCreateOutput, 1, kLineEnd));
  if (run.log && EmptyTextFile(run.log) != 1) return refuse(Compose(msg::kCannotCreateLog, 1, kLineEnd));
  return true;
}

// Reads the file the run's input is now: XML records take the same road as
// exchange records. True when the reading stopped at input it cannot read
// on from (a damaged length, XML that is not well-formed).
bool ReadInput(Conversion& run) {
  run.xmlInput = LooksLikeXml(run.input);
  return run.xmlInput ? ReadXmlRecords(run) : ReadRecords(run);
}

// Reads the holdings file into the run's index before a bibliographic
// record is read, so that nothing is written when it cannot be read. True
// when the run can go on.
bool IndexHoldingsFile(Conversion& run, HoldingsIndex& index) {
  run.holdings = &index;
  run.holdingsReadAtOffsets = IdentifyTextFile(run.holdingsInput).has_value();
  std::swap(run.input, run.holdingsInput);
  run.readingHoldings = true;
  run.WatchInput();
  const bool stopped = ReadInput(run);
  run.holdingsReadFailed = ReadFailed(run.input) == 1;
  WatchBuffer(run.input, nullptr);
  run.readingHoldings = false;
  std::swap(run.input, run.holdingsInput);
  run.WatchInput();
  if (!run.holdingsReadFailed && !run.halt.Halted() && !index.Finish(run.holdingsInput)) run.halt.code = HaltCode::kHoldingsFile;
  return !stopped && !run.holdingsReadFailed && !run.halt.Halted();
}

void PerformRun(Conversion& run, const RunPaths& paths) {
  RunFiles files(run);
  bool interrupted = false;
  // Whether the bibliographic file was read to its end: only then are
  // holdings that none of its records took known to have none.
  bool readToEnd = false;
  HoldingsIndex index;
  try {
    if (!OpenRunFiles(run, paths)) return;
    EmitMessage(Compose(msg::kUnderway, kLineEnd));
    if (run.holdingsInput && !IndexHoldingsFile(run, index)) {
      interrupted = true;
    } else {
      interrupted = ReadInput(run);
      // A length that could not be read leaves the held group unknown to be
      // complete: its records are reported as still pending, as any are.
      if (!interrupted && !ReadFailed(run.input)) {
        EndOfInput(run);
        readToEnd = !run.halt.Halted();
      }
    }
  } catch (const std::bad_alloc&) {
    // A shortage while the files are opened or a record is read or handled
    // halts the run; what was written so far stays, and the run ends as any
    // halted run does.
    run.halt.OutOfMemory();
  }
  TellReadProgress(run, true);

  // Why the run halted was shown when it did; the log keeps it too.
  if (run.log && run.halt.Halted()) {
    const std::string reason = run.halt.Reason();
    if (!reason.empty()) WriteText(run.log, reason + "\n");
  }
  // Records still waiting at a normal end never found their bibliographic
  // record; after a halt, or where the input could not be read on, they are
  // dropped unreported.
  const bool readFailed = ReadFailed(run.input) == 1;
  PendingTable& table = run.pending;
  if (!run.halt.Halted() && !readFailed) {
    for (int16_t row = 0; row < table.count && row < kPendingRows; ++row)
      ReportRecordProblem(run, table.rows[row].recordNumber, table.rows[row].text, RecordProblem::kNoBibliographic,
                          table.rows[row].offset);
  }
  table.Clear();
  run.store.ReleaseAll();
  if (readToEnd) {
    try {
      ReportHoldingsLeft(run);
    } catch (const std::bad_alloc&) {
      run.halt.OutOfMemory();
    }
  }
  // Holdings that could not be read, or kept to be read back, leave the run
  // without them: it did not do what it was asked.
  if (run.holdingsReadFailed || run.halt.code == HaltCode::kHoldingsFile) {
    EmitAndLog(run, Compose(msg::kCannotReadHoldings, 1, kLineEnd));
    ++run.errors;
    interrupted = true;
  }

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
  settings.cancel = options.cancel;
  if (SetupRun(settings) == 0) return 1;
  const char* holdingsPath = options.holdingsPath && *options.holdingsPath ? options.holdingsPath : nullptr;
  // Without holdings records there is nothing to join them by.
  if (holdingsPath && settings.holdingsLink == 0) {
    EmitMessage(Compose(msg::kHoldingsNeedLink, 1, FormatName(settings.marcType).c_str(), kLineEnd));
    return 1;
  }

  std::unique_ptr<Conversion> run;
  try {
    run = std::make_unique<Conversion>(std::move(settings));
  } catch (const std::bad_alloc&) {
    Halt().OutOfMemory();  // no run to halt, but the user hears why nothing happens
    return 1;
  }
  run->observers = RunObservers{options.readProgress, options.readProgressValue, options.recordProblem,
                                options.recordProblemValue};
  const WaitCursor cursor;
  PerformRun(*run, RunPaths{options.inputPath, holdingsPath, options.outputPath, options.logPath});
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
