#include "batch.h"

#include <initializer_list>

#include "ascii.h"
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
    "echo Check the log file for any errors\n"
    "pause\n";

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
      case '\r':
      case '\n': out += ' '; break;
      default: out += c;
    }
  }
  return out;
}

std::string BareValue(std::string_view text) {
  std::string flat = QuotedValue(text);
  // An empty text too, which would otherwise vanish and take the next word's place.
  if (!text.empty() && text.find_first_of("\r\n") == std::string_view::npos &&
      text.find_first_of(kActiveOutsideQuotes) == std::string_view::npos)
    return flat;
  return "\"" + flat + "\"";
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
      out += QuotedValue(name);
      out += "\" ";
    }
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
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

std::string FillTemplate(std::string_view pattern, const std::vector<std::string>& values) {
  std::string out;
  size_t next = 0;
  while (!pattern.empty()) {
    size_t at = pattern.find("%s");
    if (at == std::string_view::npos || next == values.size()) break;
    out += pattern.substr(0, at);
    out += values[next++];
    pattern.remove_prefix(at + 2);
  }
  out += pattern;
  return out;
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
constexpr std::string_view kStoppedAt = "The holdings load stopped: ";

std::string StoppedText(std::string_view stepName) {
  std::string text(kStoppedAt);
  text += stepName;
  text += " failed. The load files are not complete.";
  return text;
}

std::vector<Step> Steps(const BatchRequest& request, std::string_view perlRoot, std::string_view engineDirectory) {
  const std::string root = QuotedValue(perlRoot);
  const std::string folder = QuotedValue(engineDirectory);
  const std::string output = QuotedValue(OutputPrefix(request.outputDirectory));
  std::string input = QuotedValue(request.input);
  std::vector<Step> steps;

  if (FilterRuns(request.filterScript)) {
    const std::string filtered = QuotedValue(LoadEngineString(kFilterOutput));
    std::vector<std::string> values = {root,
                                       root,
                                       QuotedValue(FilterDirectory(request.filterScript, engineDirectory)),
                                       QuotedValue(request.filterScript),
                                       input,
                                       filtered};
    if (request.delimiter) values.push_back(BareValue(*request.delimiter));
    steps.push_back({FillTemplate(LoadEngineString(request.delimiter ? kFilterTemplate : kFilterTemplateBare), values),
                     std::string("the filter ").append(request.filterScript), {filtered}, "filter", 1});
    input = filtered;
  }

  int key = 0;
  std::vector<std::string> values = {root, root, folder, input, QuotedFixupList(request.fixupList),
                                     output, output, output};
  if (request.delimiter) {
    key += 1;
    values.push_back(BareValue(*request.delimiter));
  }
  if (!request.overrideMessage.empty()) {
    key += 2;
    values.push_back(QuotedValue(CutMessage(request.overrideMessage)));
  }
  if (!request.precedingMessage.empty()) {
    key += 4;
    values.push_back(QuotedValue(CutMessage(request.precedingMessage)));
  }
  values.push_back(QuotedValue(std::string(engineDirectory) + std::string(kConfigFileName)));
  steps.push_back({FillTemplate(LoadEngineString(MainTemplateId(key)), values), LoadEngineString(kMainScript),
                   {output + "torva.dat", output + "torva.lhm"}, "hdm", 2});

  const std::vector<std::string> loadValues = {root, root, folder, output, output};
  steps.push_back({FillTemplate(LoadEngineString(kImportTemplate), loadValues), LoadEngineString(kImportScript),
                   {output + "torva.lhd"}, "import", 3});
  steps.push_back({FillTemplate(LoadEngineString(kIndexTemplate), loadValues), LoadEngineString(kIndexScript),
                   {output + "torva.lhi"}, "index", 4});
  return steps;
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

std::string BatchText(const BatchRequest& request, std::string_view perlRoot, std::string_view engineDirectory) {
  const std::vector<Step> steps = Steps(request, perlRoot, engineDirectory);
  const std::string status = QuotedValue(std::string(engineDirectory) + std::string(kStatusFileName));
  std::string text;
  // Lines starting with "@" do not show: the console shows the command
  // lines and the closing messages, as it always has.
  for (const Step& step : steps) {
    for (const std::string& made : step.made) AddLine(text, {"@if exist \"", made, "\" del \"", made, "\""});
    text += step.line;
    AddLine(text, {"@if errorlevel 1 goto ", step.word});
    for (const std::string& made : step.made) AddLine(text, {"@if not exist \"", made, "\" goto ", step.word});
  }
  AddLine(text, {"@echo ", kComplete, ">\"", status, "\""});
  text += kTrailer;
  AddLine(text, {"exit /b 0"});
  for (const Step& step : steps) {
    AddLine(text, {":", step.word});
    AddLine(text, {"@echo off"});
    AddLine(text, {"echo ", EchoedValue(StoppedText(step.name))});
    AddLine(text, {"echo ", step.word, ">\"", status, "\""});
    AddLine(text, {"pause"});
    AddLine(text, {"exit /b ", std::to_string(step.exitStatus)});
  }
  return text;
}

std::optional<RefusedText> FirstRefusedText(const BatchRequest& request, std::string_view perlRoot,
                                            std::string_view engineDirectory,
                                            bool (*reaches)(std::string_view text)) {
  std::vector<std::pair<std::string_view, std::string_view>> texts = {{"the Perl folder", perlRoot},
                                                                      {"the engine's folder", engineDirectory}};
  if (FilterRuns(request.filterScript)) texts.emplace_back("the filter script", request.filterScript);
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
  for (const auto& [what, text] : texts)
    if (!reaches(text)) return RefusedText{std::string(what), std::string(text)};
  return std::nullopt;
}

RunOutcome OutcomeOfRun(const std::optional<std::string>& status, const BatchRequest& request) {
  std::string_view word = status ? std::string_view(*status) : std::string_view();
  word = word.substr(0, word.find_first_of(" \t\r\n"));
  if (word == kComplete) return {kBatchRun, {}};
  for (const Step& step : Steps(request, {}, {}))
    if (word == step.word) return {kStepFailed, StoppedText(step.name) + "\r\n"};
  return {kStepFailed, "hdm.bat ended before its last step had run. The load files are not complete.\r\n"};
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
  std::optional<std::string> perlRoot = FindPerlRoot();
  if (!perlRoot) return kNoPerl;

  const std::string& folder = engine().engineDirectory;
  BatchRequest request{Text(inputPath),      Text(outputDirectory),  Text(fixupList), Text(filterScript),
                       Text(overrideMessage), Text(precedingMessage), std::nullopt};
  if (delimiter) request.delimiter = std::string_view(delimiter);
  // Garbled names would send the chain to the wrong files: nothing runs.
  if (std::optional<RefusedText> refused = FirstRefusedText(request, *perlRoot, folder, &platform::ReachesPrograms)) {
    EmitMessage("hdm.bat was not written: " + refused->what + " \"" + refused->text +
                "\" holds a character that can't reach the Perl scripts unchanged on this system.\r\n");
    return kTextRefused;
  }
  const std::optional<std::string> text = platform::InterpreterText(BatchText(request, *perlRoot, folder));
  if (!text) {
    EmitMessage("hdm.bat was not written: a character of it has no place in the command interpreter's code page.\r\n");
    return kTextRefused;
  }

  const std::string batchPath = folder + std::string(kBatchFileName);
  TextFile* file = nullptr;
  if (OpenTextFile(batchPath.c_str(), 1, &file) != 0) return kNoBatchFile;
  platform::ShowWaitCursor();
  bool written = WriteText(file, *text) == 1;
  written = CloseFile(file) == 1 && written;
  platform::RestoreCursor();
  // A batch file cut short by a full disk must not run.
  if (!written) return kNoBatchFile;
  // A status left by an earlier run must not speak for this one.
  const std::string statusPath = folder + std::string(kStatusFileName);
  platform::RemoveFile(statusPath);
  if (!platform::RunBatchFile(batchPath, folder)) return kNoBatchFile;
  const RunOutcome outcome = OutcomeOfRun(ReadStatus(statusPath), request);
  if (!outcome.message.empty()) EmitMessage(outcome.message);
  return outcome.result;
}

const char* FilterScriptName() {
  static std::string name;
  name = LoadEngineString(kDefaultFilterScript);
  return name.c_str();
}

}  // namespace zeb
