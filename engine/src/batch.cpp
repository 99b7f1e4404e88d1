#include "batch.h"

#include "ascii.h"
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

std::string BatchText(const BatchRequest& request, std::string_view perlRoot, std::string_view engineDirectory) {
  const std::string root = QuotedValue(perlRoot);
  const std::string folder = QuotedValue(engineDirectory);
  const std::string output = QuotedValue(OutputPrefix(request.outputDirectory));
  std::string input = QuotedValue(request.input);
  std::string text;

  if (FilterRuns(request.filterScript)) {
    const std::string filtered = QuotedValue(LoadEngineString(kFilterOutput));
    std::vector<std::string> values = {root,
                                       root,
                                       QuotedValue(FilterDirectory(request.filterScript, engineDirectory)),
                                       QuotedValue(request.filterScript),
                                       input,
                                       filtered};
    if (request.delimiter) values.push_back(BareValue(*request.delimiter));
    text += FillTemplate(LoadEngineString(request.delimiter ? kFilterTemplate : kFilterTemplateBare), values);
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
  text += FillTemplate(LoadEngineString(MainTemplateId(key)), values);

  const std::vector<std::string> loadValues = {root, root, folder, output, output};
  text += FillTemplate(LoadEngineString(kImportTemplate), loadValues);
  text += FillTemplate(LoadEngineString(kIndexTemplate), loadValues);
  text += kTrailer;
  return text;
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

int32_t GenerateBatch(const char* inputPath, const char* outputDirectory, const char* fixupList,
                      const char* filterScript, const char* overrideMessage,
                      const char* precedingMessage, const char* delimiter) {
  std::optional<std::string> perlRoot = FindPerlRoot();
  if (!perlRoot) return kNoPerl;

  const std::string& folder = engine().engineDirectory;
  BatchRequest request{Text(inputPath),      Text(outputDirectory),  Text(fixupList), Text(filterScript),
                       Text(overrideMessage), Text(precedingMessage), std::nullopt};
  if (delimiter) request.delimiter = std::string_view(delimiter);
  const std::string text = BatchText(request, *perlRoot, folder);

  const std::string batchPath = folder + std::string(kBatchFileName);
  TextFile* file = nullptr;
  if (OpenTextFile(batchPath.c_str(), 1, &file) != 0) return kNoBatchFile;
  platform::ShowWaitCursor();
  bool written = WriteText(file, text) == 1;
  written = CloseFile(file) == 1 && written;
  platform::RestoreCursor();
  // A batch file cut short by a full disk must not run.
  if (!written) return kNoBatchFile;
  if (!platform::RunBatchFile(batchPath, folder)) return kNoBatchFile;
  return kGenerated;
}

const char* FilterScriptName() {
  static std::string name;
  name = LoadEngineString(kDefaultFilterScript);
  return name.c_str();
}

}  // namespace zeb
