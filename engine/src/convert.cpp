#include "convert.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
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

// A file the run makes. A plain file (or none yet) is written as a part
// file beside it and put in its place whole when the run ends, so that at
// every moment before that the target is as it was; anything else (a pipe,
// a device, a terminal) is written directly, as it cannot be replaced.
struct Target {
  std::string path;     // the name the caller gave
  std::string part;     // the part file's name; empty when written directly
  bool partMade = false;  // the part file is there, the run's own
  bool made = false;      // written directly: the run created the file
};

// Closes the run's files whatever ends the run, so nothing later writes into
// a closed file, and removes part files not put in place.
class RunFiles {
 public:
  explicit RunFiles(Conversion& run) : run_(run) {}
  ~RunFiles() {
    CloseAll();
    RemoveParts();
  }
  RunFiles(const RunFiles&) = delete;
  RunFiles& operator=(const RunFiles&) = delete;

  // Closes the output file and has its part file reach the disk; false when
  // some of what was written to it could not be stored.
  bool CloseOutput() { return Close(run_.output, &output); }
  // The same for the log, after which nothing more is written to it.
  bool CloseLog() { return Close(run_.log, &log); }
  void CloseAll() {
    Close(run_.log, &log);
    Close(run_.output, &output);
    Close(run_.holdingsInput);
    Close(run_.input);
  }
  // Puts a closed part file in its target's place; false when it could not be.
  static bool PutInPlace(Target& target) {
    if (!target.partMade) return true;
    if (!platform::ReplaceFile(target.part, target.path)) return false;
    target.partMade = false;
    return true;
  }
  void RemoveParts() {
    for (Target* target : {&output, &log}) {
      if (target->partMade) platform::RemoveFile(target->part);
      target->partMade = false;
    }
  }

  Target output;
  Target log;

 private:
  static bool Close(TextFile*& file, const Target* target = nullptr) {
    if (!file) return true;
    TextFile* closing = file;
    file = nullptr;
    const bool closed = CloseFile(closing) == 1;
    return closed && (!target || !target->partMade || platform::SyncFile(target->part));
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

bool NamesAPartFile(const char* path) {
  return std::string_view(path).ends_with(msg::kPartSuffix);
}

// Opens the run's files; false, with its message, when one cannot be had
// or may not be written. What the output and the log are is checked on
// their targets (whatever names reach them) before anything is made; a
// refusal loses no byte of a file that was there, and leaves no file behind
// that the run made. `notes` receives what the log is to say of part files
// that a stopped run left.
bool OpenRunFiles(Conversion& run, RunFiles& files, const RunPaths& paths, std::vector<std::string>& notes) {
  for (const char* path : {paths.input, paths.holdings, paths.output, paths.log}) {
    if (path && NamesAPartFile(path)) {
      EmitMessage(Compose(msg::kNamesAPartFile, 1, path, kLineEnd));
      return false;
    }
  }
  if (OpenTextFile(paths.input, 0, &run.input) != 0) {
    EmitMessage(Compose(msg::kCannotOpenInput, 1, kLineEnd));
    return false;
  }
  run.WatchInput();
  if (paths.holdings && OpenTextFile(paths.holdings, 0, &run.holdingsInput) != 0) {
    EmitMessage(Compose(msg::kCannotOpenHoldings, 1, kLineEnd));
    return false;
  }
  Target& output = files.output;
  Target& log = files.log;
  const auto refuse = [&](const std::string& message) {
    files.CloseAll();
    for (Target* target : {&log, &output})
      if (target->made) platform::RemoveFile(target->path);
    files.RemoveParts();
    EmitMessage(message);
    return false;
  };
  const std::optional<platform::FileIdentity> input = IdentifyTextFile(run.input);
  const std::optional<platform::FileIdentity> holdings = IdentifyTextFile(run.holdingsInput);  // none without one
  if (input && holdings == input) return refuse(Compose(msg::kHoldingsIsInput, 1, kLineEnd));
  // What a target is, before anything of it is opened or made.
  const auto identify = [](Target& target, const char* path) {
    target.path = path;
    if (platform::KindOfPath(target.path) != platform::PathKind::kOther) target.part = target.path + msg::kPartSuffix;
    return platform::IdentifyPath(target.path);
  };
  // Opens a target: its part file, or the file itself.
  const auto open = [&](Target& target, TextFile*& file) {
    if (target.part.empty()) return OpenTextFileKept(target.path.c_str(), &file, target.made) == 0;
    // A target that may not be written (a read-only file) is not replaced either.
    if (platform::KindOfPath(target.path) == platform::PathKind::kPlainFile && !platform::MayWrite(target.path))
      return false;
    if (platform::KindOfPath(target.part) != platform::PathKind::kMissing) {
      if (!platform::IsMarkedPartFile(target.part) || !platform::RemoveFile(target.part)) return false;
      notes.push_back(Compose(msg::kStalePartRemoved, target.part.c_str(), kLineEnd));
    }
    target.partMade = OpenPartFile(target.part.c_str(), &file) == 0;
    return target.partMade;
  };
  // A name taken by a file this program did not make is left alone.
  const auto taken = [](const Target& target) {
    return !target.part.empty() && platform::KindOfPath(target.part) != platform::PathKind::kMissing &&
           !platform::IsMarkedPartFile(target.part);
  };

  std::optional<platform::FileIdentity> out = identify(output, paths.output);
  if (input && out == input) return refuse(Compose(msg::kOutputIsInput, 1, kLineEnd));
  if (holdings && out == holdings) return refuse(Compose(msg::kOutputIsHoldings, 1, kLineEnd));
  if (taken(output)) return refuse(Compose(msg::kPartFileTaken, 1, output.part.c_str(), kLineEnd));
  if (!open(output, run.output)) return refuse(Compose(msg::kCannotCreateOutput, 1, kLineEnd));
  // Written directly, the file opened is what is checked (the name may have
  // changed since).
  if (output.part.empty()) {
    out = IdentifyTextFile(run.output);
    if (input && out == input) return refuse(Compose(msg::kOutputIsInput, 1, kLineEnd));
    if (holdings && out == holdings) return refuse(Compose(msg::kOutputIsHoldings, 1, kLineEnd));
  }
  if (paths.log) {
    const std::optional<platform::FileIdentity> logged = identify(log, paths.log);
    if (input && logged == input) return refuse(Compose(msg::kLogIsInput, 1, kLineEnd));
    if (holdings && logged == holdings) return refuse(Compose(msg::kLogIsHoldings, 1, kLineEnd));
    if (out && logged == out) return refuse(Compose(msg::kLogIsOutput, 1, kLineEnd));
    // Two names of one target not there yet lead to one part file.
    if (!log.part.empty() && output.partMade && platform::IdentifyPath(log.part) &&
        platform::IdentifyPath(log.part) == IdentifyTextFile(run.output))
      return refuse(Compose(msg::kLogIsOutput, 1, kLineEnd));
    if (taken(log)) return refuse(Compose(msg::kPartFileTaken, 1, log.part.c_str(), kLineEnd));
    if (!open(log, run.log)) return refuse(Compose(msg::kCannotCreateLog, 1, kLineEnd));
    if (log.part.empty()) {
      const std::optional<platform::FileIdentity> opened = IdentifyTextFile(run.log);
      if (input && opened == input) return refuse(Compose(msg::kLogIsInput, 1, kLineEnd));
      if (holdings && opened == holdings) return refuse(Compose(msg::kLogIsHoldings, 1, kLineEnd));
      if (out && opened == out) return refuse(Compose(msg::kLogIsOutput, 1, kLineEnd));
    }
  }
  if (output.part.empty() && EmptyTextFile(run.output) != 1) return refuse(Compose(msg::kCannotCreateOutput, 1, kLineEnd));
  if (run.log && log.part.empty() && EmptyTextFile(run.log) != 1)
    return refuse(Compose(msg::kCannotCreateLog, 1, kLineEnd));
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
  std::vector<std::string> notes;
  // The files were all had and checked: only then may the run's files take
  // their targets' places.
  bool opened = false;
  bool interrupted = false;
  // Whether the bibliographic file was read to its end: only then are
  // holdings that none of its records took known to have none.
  bool readToEnd = false;
  HoldingsIndex index;
  try {
    if (!OpenRunFiles(run, files, paths, notes)) return;
    opened = true;
    EmitMessage(Compose(msg::kUnderway, kLineEnd));
    for (const std::string& note : notes) EmitAndLog(run, note);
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
      ReportRecordProblem(run, table.rows[row].recordNumber, table.rows[row].text, RecordProblem::kNoBibliographic);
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

  // Output that did not reach the disk is a failed run, not a complete one:
  // its target stays as it was.
  bool writeFailed = false;
  if (!files.CloseOutput()) {
    EmitAndLog(run, Compose(msg::kCannotWriteOutput, 1, paths.output, kLineEnd));
    ++run.errors;
    interrupted = true;
    writeFailed = true;
  }
  // So is input that could not be read to its end.
  if (readFailed) {
    EmitAndLog(run, Compose(msg::kCannotReadInput, 1, kLineEnd));
    ++run.errors;
    interrupted = true;
  }
  // And a log that lost what was written to it: what it has is not all.
  const auto logLost = [&] {
    EmitMessage(Compose(msg::kCannotWriteLog, 1, paths.log, kLineEnd));
    ++run.errors;
    interrupted = true;
    writeFailed = true;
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
  // Whole and on the disk, the new files take their targets' places: the
  // output first, as the log tells of it. A cancelled or failed run leaves
  // every target as it was.
  if (opened && !writeFailed && run.halt.code != HaltCode::kCancelled) {
    if (!RunFiles::PutInPlace(files.output)) {
      EmitMessage(Compose(msg::kCannotWriteOutput, 1, paths.output, kLineEnd));
      ++run.errors;
      interrupted = true;
    } else if (!RunFiles::PutInPlace(files.log)) {
      EmitMessage(Compose(msg::kCannotWriteLog, 1, paths.log, kLineEnd));
      ++run.errors;
      interrupted = true;
    }
  }
  files.RemoveParts();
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
  const WaitCursor cursor;
  PerformRun(*run, RunPaths{options.inputPath, holdingsPath, options.outputPath, options.logPath});
  return 1;
}

namespace {

// The size of each version of ConvertOptions, oldest first: a version that
// adds fields at the end adds its size here, and the last is the size of
// the structure this engine knows.
constexpr size_t kOptionsSizes[] = {
    ZEB_CONVERT_OPTIONS_SIZE_V1,
    offsetof(ConvertOptions, reserved2) + sizeof(uint32_t),         // charset
    offsetof(ConvertOptions, holdingsPath) + sizeof(const char*),  // holdingsPath
    offsetof(ConvertOptions, cancel) + sizeof(const volatile int32_t*),  // cancel
};
static_assert(kOptionsSizes[std::size(kOptionsSizes) - 1] == sizeof(ConvertOptions),
              "a field added to ConvertOptions needs its version's size in kOptionsSizes");

}  // namespace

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
  // A size that ends inside a field (half a pointer) is no version's: its
  // last field cannot be read as the caller meant it.
  if (given->size < sizeof(ConvertOptions) &&
      std::find(std::begin(kOptionsSizes), std::end(kOptionsSizes), given->size) == std::end(kOptionsSizes)) {
    EmitMessage(Compose(msg::kOptionsNoVersion, 1, static_cast<unsigned>(given->size), kLineEnd));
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
