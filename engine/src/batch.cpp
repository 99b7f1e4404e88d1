#include "batch.h"

#include <algorithm>
#include <initializer_list>

#include "ascii.h"
#include "data_folder.h"
#include "messages.h"
#include "platform/platform.h"
#include "state.h"
#include "string_table.h"
#include "textfile.h"

namespace zeb {

namespace {

// Buffer sizes, terminator included, offered for each value of the Perl
// installation's key while searching it.
constexpr size_t kValueNameCapacity = 128;
constexpr size_t kValueDataCapacity = 260;

constexpr std::string_view kConfigFileName = "holdout.cfg";
constexpr std::string_view kBatchFileName = "hdm.bat";
constexpr std::string_view kTrailer =
    "@echo off\n"
    "echo Conversion to VX format complete\n"
    "echo Check the log file for any errors\n";
// The closing pause, left out when the batch file is given kNoWaitArgument.
constexpr std::string_view kPause = "@if not \"%~1\"==\"nowait\" pause";

// Characters that make the command interpreter split, redirect, pipe, escape
// or expand when they stand outside quotes.
constexpr std::string_view kActiveOutsideQuotes = " \t&|<>^()\"%";

std::string_view Text(const char* text) { return text ? std::string_view(text) : std::string_view(); }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsAbsolutePath(std::string_view path) {
  return (!path.empty() && IsSeparator(path[0])) || (path.size() >= 2 && ascii::IsLetter(path[0]) && path[1] == ':');
}

std::string_view BaseName(std::string_view path) {
  size_t cut = path.find_last_of("\\/:");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

}  // namespace

std::string QuotedValue(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '%': out += "%%"; break;
      case '"': out += "\"\""; break;
      default: out += c;
    }
  }
  return out;
}

std::string ArgumentText(std::string_view text, bool quoteFollows) {
  std::string out;
  out.reserve(text.size());
  size_t backslashes = 0;
  for (char c : text) {
    if (c == '\\') {
      ++backslashes;
    } else {
      // Backslashes before a quote are halved by the program's runtime,
      // and the quote itself needs one more to stand for itself.
      if (c == '"') out.append(backslashes + 1, '\\');
      backslashes = 0;
    }
    out += c;
  }
  if (quoteFollows) out.append(backslashes, '\\');
  return out;
}

std::string BareArgument(std::string_view text) {
  // An empty text too, which would otherwise vanish and take the next word's place.
  if (!text.empty() && text.find_first_of(kActiveOutsideQuotes) == std::string_view::npos) return std::string(text);
  // Appended piece by piece: a chain of string additions here draws a false
  // -Wrestrict warning from GCC 12 at -O3.
  std::string out = "\"";
  out += ArgumentText(text, true);
  out += '"';
  return out;
}

std::string QuotedFixupList(std::string_view list) {
  std::string out;
  while (!list.empty()) {
    size_t end = list.find(';');
    std::string_view name = list.substr(0, end);
    if (!name.empty()) {
      // Appended piece by piece: a chain of string additions here draws a
      // false -Wrestrict warning from GCC 12 at -O3.
      out += '"';
      out += ArgumentText(name, true);
      out += "\" ";
    }
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return out;
}

std::string InterpreterLine(std::string_view pattern, const std::vector<std::string>& values) {
  // The line the program is to receive, each byte marked with whether a
  // value brought it.
  std::string line;
  std::vector<bool> fromValue;
  size_t next = 0;
  const auto add = [&](std::string_view piece, bool value) {
    line += piece;
    fromValue.insert(fromValue.end(), piece.size(), value);
  };
  while (!pattern.empty()) {
    const size_t at = pattern.find("%s");
    if (at == std::string_view::npos || next == values.size()) break;
    add(pattern.substr(0, at), false);
    add(values[next++], true);
    pattern.remove_prefix(at + 2);
  }
  add(pattern, false);

  // The interpreter passes the line on as it stands but for "%%" and the
  // carets it takes away outside its quotes, and it acts on "&", "|", "<",
  // ">" and "^" there. Its quotes are not the program's: every quote turns
  // its state, an escaped one (\") too, which leaves the program's as it
  // was. So its state is followed on its own, and a value's active
  // characters get a caret where it stands outside its quotes. (The two
  // differ only after a quote in a value, and the lines that redirect carry
  // paths alone, which hold none: every redirection stands outside both.)
  std::string out;
  out.reserve(line.size() + line.size() / 8);
  bool interpreterQuoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      out += c;
      interpreterQuoted = !interpreterQuoted;
    } else if (c == '%') {
      out += "%%";
    } else if (fromValue[i] && !interpreterQuoted && std::string_view("&|<>^()").find(c) != std::string_view::npos) {
      out += '^';
      out += c;
    } else {
      out += c;
    }
  }
  return out;
}

std::string OutputPrefix(std::string_view directory) {
  std::string out(directory);
  if (!out.empty() && !IsSeparator(out.back())) out += '\\';
  return out;
}

std::string_view CutMessage(std::string_view text) {
  if (text.size() <= kMessageTextLimit) return text;
  size_t cut = kMessageTextLimit;
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  // When the cut falls inside a UTF-8 sequence, the whole sequence goes.
  size_t lead = cut;
  while (lead > 0 && cut - lead < 3 && (byte(lead) & 0xC0) == 0x80) --lead;
  unsigned char first = byte(lead);
  size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
  if (lead < cut && lead + length > cut) cut = lead;
  return text.substr(0, cut);
}

bool FilterRuns(std::string_view filterScript) {
  if (filterScript.empty()) return false;
  std::string_view base = BaseName(filterScript);
  for (int reserved : {kMainScript, kImportScript, kIndexScript})
    if (base == LoadEngineString(reserved)) return false;
  return true;
}

std::string_view FilterDirectory(std::string_view filterScript, std::string_view engineDirectory) {
  return IsAbsolutePath(filterScript) ? std::string_view() : engineDirectory;
}

namespace {

// One step of the chain: its line, the name it is known by, the files it
// must make (as written between quotes), and the word and exit status with
// which hdm.bat ends when the step fails.
struct Step {
  std::string line;
  std::string name;
  std::vector<std::string> made;
  std::string_view word;
  int exitStatus;
};

constexpr std::string_view kComplete = "complete";
constexpr std::string_view kStarted = "started";
constexpr std::string_view kStoppedAt = "The holdings load stopped: ";

std::string StoppedText(std::string_view stepName) {
  std::string text(kStoppedAt);
  text += stepName;
  text += " failed. The load files are not complete.";
  return text;
}

std::vector<Step> Steps(const BatchRequest& request, std::string_view perlRoot, const BatchPlaces& places) {
  // Values as the runtime of the program splits them: each one is followed
  // either by more of its word or by its closing quote.
  const std::string root = ArgumentText(perlRoot, false);
  const std::string folder = ArgumentText(places.scripts, false);
  const std::string outputPrefix = OutputPrefix(request.outputDirectory);
  const std::string output = ArgumentText(outputPrefix, false);
  // The files a step makes, as the interpreter's own tests name them.
  const std::string outputFile = QuotedValue(outputPrefix);
  std::string input = ArgumentText(request.input, true);
  std::vector<Step> steps;

  if (FilterRuns(request.filterScript)) {
    const std::string filtered = LoadEngineString(kFilterOutput);
    // Folder and name make one word: the backslash that ends the folder
    // stands before whatever the name begins with.
    std::string script(FilterDirectory(request.filterScript, places.filters));
    script += request.filterScript;
    std::vector<std::string> values = {root, root, ArgumentText(script, true), "", input, ArgumentText(filtered, true)};
    if (request.delimiter) values.push_back(BareArgument(*request.delimiter));
    steps.push_back(
        {InterpreterLine(LoadEngineString(request.delimiter ? kFilterTemplate : kFilterTemplateBare), values),
         std::string("the filter ").append(request.filterScript), {QuotedValue(filtered)}, "filter", 1});
    input = ArgumentText(filtered, true);
  }

  int key = 0;
  std::vector<std::string> values = {root, root, folder, input, QuotedFixupList(request.fixupList),
                                     output, output, output};
  if (request.delimiter) {
    key += 1;
    values.push_back(BareArgument(*request.delimiter));
  }
  if (!request.overrideMessage.empty()) {
    key += 2;
    values.push_back(ArgumentText(CutMessage(request.overrideMessage), true));
  }
  if (!request.precedingMessage.empty()) {
    key += 4;
    values.push_back(ArgumentText(CutMessage(request.precedingMessage), true));
  }
  values.push_back(ArgumentText(places.settings, true));
  steps.push_back({InterpreterLine(LoadEngineString(MainTemplateId(key)), values), LoadEngineString(kMainScript),
                   {outputFile + "torva.dat", outputFile + "torva.lhm"}, "hdm", 2});

  // The interpreter makes these steps' files before the program runs, so
  // their exit status alone tells whether they succeeded.
  const std::vector<std::string> loadValues = {root, root, folder, output, output};
  steps.push_back({InterpreterLine(LoadEngineString(kImportTemplate), loadValues), LoadEngineString(kImportScript),
                   {}, "import", 3});
  steps.push_back({InterpreterLine(LoadEngineString(kIndexTemplate), loadValues), LoadEngineString(kIndexScript),
                   {}, "index", 4});
  return steps;
}

// Every file of the load the chain makes, as the interpreter's tests name
// them: all are removed before its first step, so that after a step fails
// the folder holds only what this run made, never a mix with an earlier one.
std::vector<std::string> LoadFiles(const BatchRequest& request) {
  const std::string outputFile = QuotedValue(OutputPrefix(request.outputDirectory));
  std::vector<std::string> files;
  for (const char* name : {"torva.dat", "torva.lhm", "torva.lhd", "torva.lhi", "torva.log"})
    files.push_back(outputFile + name);
  return files;
}

// Appends one line of the parts. (Appended piece by piece: chains of
// string additions draw false -Wrestrict warnings from GCC 12 at -O3.)
void AddLine(std::string& text, std::initializer_list<std::string_view> parts) {
  for (std::string_view part : parts) text += part;
  text += '\n';
}

}  // namespace

std::string EchoedValue(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '%': out += "%%"; break;
      case '&':
      case '|':
      case '<':
      case '>':
      case '^':
        out += '^';
        out += c;
        break;
      case '\r':
      case '\n': out += ' '; break;
      default: out += c;
    }
  }
  return out;
}

BatchPlaces PlacesBeside(std::string_view engineDirectory) {
  const std::string folder(engineDirectory);
  return {folder, folder, folder, folder + std::string(kConfigFileName)};
}

std::string BatchText(const BatchRequest& request, std::string_view perlRoot, const BatchPlaces& places) {
  const std::vector<Step> steps = Steps(request, perlRoot, places);
  const std::string status = QuotedValue(places.data + std::string(kStatusFileName));
  std::string text;
  // A "!" in a text stays itself even where the registry turns delayed
  // expansion on; the interpreter is started with /V:OFF as well.
  AddLine(text, {"@setlocal DisableDelayedExpansion"});
  // The first act: a status without an outcome after the run tells that
  // the file ran but stopped early, no status at all that it never ran.
  AddLine(text, {"@echo ", kStarted, ">\"", status, "\""});
  const std::vector<std::string> loadFiles = LoadFiles(request);
  for (const std::string& file : loadFiles) AddLine(text, {"@if exist \"", file, "\" del \"", file, "\""});
  // Lines starting with "@" do not show: the console shows the command
  // lines and the closing messages, as it always has.
  for (const Step& step : steps) {
    for (const std::string& made : step.made) {
      if (std::find(loadFiles.begin(), loadFiles.end(), made) == loadFiles.end())
        AddLine(text, {"@if exist \"", made, "\" del \"", made, "\""});
    }
    text += step.line;
    // Any status but 0 is a failure: "if errorlevel 1" misses the negative
    // ones of a program that crashed or exited with -1.
    AddLine(text, {"@if not \"%errorlevel%\"==\"0\" goto ", step.word});
    for (const std::string& made : step.made) AddLine(text, {"@if not exist \"", made, "\" goto ", step.word});
  }
  AddLine(text, {"@echo ", kComplete, ">\"", status, "\""});
  text += kTrailer;
  AddLine(text, {kPause});
  AddLine(text, {"exit /b 0"});
  for (const Step& step : steps) {
    AddLine(text, {":", step.word});
    AddLine(text, {"@echo off"});
    AddLine(text, {"echo ", EchoedValue(StoppedText(step.name))});
    AddLine(text, {"echo ", step.word, ">\"", status, "\""});
    AddLine(text, {kPause});
    AddLine(text, {"exit /b ", std::to_string(step.exitStatus)});
  }
  return text;
}

std::optional<RefusedText> FirstRefusedText(const BatchRequest& request, std::string_view perlRoot,
                                            const BatchPlaces& places, bool (*reaches)(std::string_view text)) {
  std::vector<std::pair<std::string_view, std::string_view>> texts = {{"the Perl folder", perlRoot},
                                                                      {"the scripts' folder", places.scripts},
                                                                      {"the folder of hdm.bat", places.data}};
  if (FilterRuns(request.filterScript)) {
    if (FilterDirectory(request.filterScript, places.filters) != places.scripts)
      texts.emplace_back("the filter's folder", places.filters);
    texts.emplace_back("the filter script", request.filterScript);
  }
  texts.emplace_back("the input file", request.input);
  for (std::string_view list = request.fixupList; !list.empty();) {
    const size_t end = list.find(';');
    texts.emplace_back("the fix-up file", list.substr(0, end));
    list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
  }
  texts.emplace_back("the output folder", request.outputDirectory);
  if (request.delimiter) texts.emplace_back("the delimiter", *request.delimiter);
  texts.emplace_back("the default message", CutMessage(request.overrideMessage));
  texts.emplace_back("the preceding text", CutMessage(request.precedingMessage));
  texts.emplace_back("the settings file", places.settings);
  for (const auto& [what, text] : texts) {
    // A control character ends or bends a line of the batch file (a line
    // break, Ctrl-Z as its end), or reaches the script as something else.
    for (char c : text)
      if (c >= 0x01 && c <= 0x1F) return RefusedText{std::string(what), std::string(text), c};
    if (!reaches(text)) return RefusedText{std::string(what), std::string(text), std::nullopt};
  }
  // Files in these folders are opened by the interpreter itself, or Perl is
  // started from there, and neither reading has a way to name a quote
  // (which no Windows path holds).
  for (const auto& [what, text] : {texts[0], texts[1], texts[2], std::pair{std::string_view("the output folder"),
                                                                           request.outputDirectory}})
    if (text.find('"') != std::string_view::npos) return RefusedText{std::string(what), std::string(text), std::nullopt};
  return std::nullopt;
}

std::string RefusalMessage(const RefusedText& refused) {
  std::string shown;
  for (char c : refused.text) shown += c >= 0x01 && c <= 0x1F ? ControlName(c) : std::string(1, c);
  std::string text = "hdm.bat was not written: " + refused.what + " \"" + shown + "\" holds ";
  if (refused.control) {
    text += "the control character " + ControlName(*refused.control) +
            ", which can't reach the Perl scripts in a command line.\r\n";
  } else {
    text += "a character that can't reach the Perl scripts unchanged on this system.\r\n";
  }
  return text;
}

std::string ControlName(char c) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const auto code = static_cast<unsigned char>(c);
  return std::string("U+00") + kDigits[code >> 4] + kDigits[code & 0x0F];
}

RunOutcome OutcomeOfRun(const std::optional<std::string>& status, const BatchRequest& request,
                        std::string_view notStartedReason) {
  if (!status)
    return {kNoBatchFile, "hdm.bat could not be started: " + std::string(notStartedReason) +
                              ". Nothing of the holdings load has run.\r\n"};
  std::string_view word = *status;
  word = word.substr(0, word.find_first_of(" \t\r\n"));
  if (word == kComplete) return {kGenerated, {}};
  for (const Step& step : Steps(request, {}, BatchPlaces{}))
    if (word == step.word) return {kStepFailed, StoppedText(step.name) + "\r\n"};
  return {kStepFailed, "hdm.bat ended before its last step had run. The load files are not complete.\r\n"};
}

std::string NotStartedReason(const platform::BatchLaunch& launch) {
  if (launch.program.empty()) return "there is nothing to run it with";
  if (!launch.started) return launch.program + " could not be started";
  std::string reason = launch.program + " ended";
  if (launch.exitStatus) reason += " with status " + std::to_string(*launch.exitStatus);
  return reason + " without running it";
}

std::optional<std::string> FindPerlRoot() {
  std::unique_ptr<platform::RegistryKey> key = platform::OpenMachineKey(LoadEngineString(kPerlRegistryKey));
  if (!key) return std::nullopt;
  const std::string wanted = LoadEngineString(kPerlPathValue);
  std::string name;
  std::string data;
  for (uint32_t index = 0;; ++index) {
    if (key->EnumValue(index, kValueNameCapacity, kValueDataCapacity, name, data) != platform::EnumStatus::Ok)
      return std::nullopt;
    // Compared exactly, as the value's data is taken: as a text up to its end.
    if (name == wanted) return data.substr(0, data.find('\0'));
  }
}

std::string PerlProgram(std::string_view perlRoot) { return std::string(perlRoot) + "\\bin\\perl.exe"; }

std::string NoPerlMessage(const std::optional<std::string>& perlRoot) {
  const std::string key = "the key HKEY_LOCAL_MACHINE\\" + LoadEngineString(kPerlRegistryKey) + " (" +
                          platform::MachineRegistryName() + ")";
  std::string text = "Perl was not found: ";
  if (perlRoot) {
    text += "there is no " + PerlProgram(*perlRoot) + ", where the value Path of " + key + " leads.";
  } else {
    text += key + " has no value Path.";
  }
  text += " Set Path to the Perl folder, the one that holds bin\\perl.exe; the help page on holdings generation "
          "tells how (\"Where ZEB finds Perl and the scripts\").\r\n";
  return text;
}

namespace {

// The status a run of hdm.bat left: the start of its status file, if any.
std::optional<std::string> ReadStatus(const std::string& path) {
  TextFile* file = nullptr;
  if (OpenTextFile(path.c_str(), 0, &file) != 0) return std::nullopt;
  char buffer[32];
  const int32_t got = ReadUpTo(file, sizeof buffer, buffer);
  CloseFile(file);
  return std::string(buffer, static_cast<size_t>(got > 0 ? got : 0));
}

}  // namespace

int32_t GenerateBatch(const char* inputPath, const char* outputDirectory, const char* fixupList,
                      const char* filterScript, const char* overrideMessage,
                      const char* precedingMessage, const char* delimiter) {
  const std::optional<std::string> perlRoot = FindPerlRoot();
  // A key that leads to the wrong folder would only show as a failed first
  // step: Perl is looked for before anything is written.
  if (!perlRoot || !platform::ProgramExists(PerlProgram(*perlRoot))) {
    EmitMessage(NoPerlMessage(perlRoot));
    return kNoPerl;
  }

  BatchRequest request{Text(inputPath),      Text(outputDirectory),  Text(fixupList), Text(filterScript),
                       Text(overrideMessage), Text(precedingMessage), std::nullopt};
  if (delimiter) request.delimiter = std::string_view(delimiter);
  // hdm.bat goes where the engine's files go; the scripts are taken from
  // beside the engine, else from that folder.
  const EngineState& state = engine();
  const std::string& folder = state.dataDirectory;
  const BatchPlaces places{ScriptFolder(LoadEngineString(kMainScript)), ScriptFolder(request.filterScript), folder,
                           state.settingsFile};
  // Garbled names would send the chain to the wrong files: nothing runs.
  if (std::optional<RefusedText> refused = FirstRefusedText(request, *perlRoot, places, &platform::ReachesPrograms)) {
    EmitMessage(RefusalMessage(*refused));
    return kTextRefused;
  }
  const std::optional<std::string> text = platform::InterpreterText(BatchText(request, *perlRoot, places));
  if (!text) {
    EmitMessage("hdm.bat was not written: a character of it has no place in the command interpreter's code page.\r\n");
    return kTextRefused;
  }

  // Written beside itself and put in place whole: a batch file cut short
  // (a full disk, a crash) never stands under its name, to run later.
  const std::string batchPath = folder + std::string(kBatchFileName);
  if (!DataFolderReady()) return kNoBatchFile;
  const std::string partPath = batchPath + msg::kPartSuffix;
  if (platform::KindOfPath(partPath) != platform::PathKind::kMissing &&
      (!platform::IsMarkedPartFile(partPath) || !platform::RemoveFile(partPath)))
    return kNoBatchFile;
  TextFile* file = nullptr;
  if (OpenPartFile(partPath.c_str(), &file) != 0) return kNoBatchFile;
  platform::ShowWaitCursor();
  bool written = WriteText(file, *text) == 1;
  written = CloseFile(file) == 1 && written;
  written = written && platform::SyncFile(partPath) && platform::ReplaceFile(partPath, batchPath);
  platform::RestoreCursor();
  if (!written) {
    platform::RemoveFile(partPath);
    return kNoBatchFile;
  }
  // A status left by an earlier run must not speak for this one.
  const std::string statusPath = folder + std::string(kStatusFileName);
  platform::RemoveFile(statusPath);
  const platform::BatchLaunch launch = platform::RunBatchFile(batchPath, state.engineDirectory, platform::UnattendedRun());
  const RunOutcome outcome = OutcomeOfRun(ReadStatus(statusPath), request, NotStartedReason(launch));
  if (!outcome.message.empty()) EmitMessage(outcome.message);
  return outcome.result;
}

const char* FilterScriptName() {
  static std::string name;
  name = LoadEngineString(kDefaultFilterScript);
  return name.c_str();
}

}  // namespace zeb
