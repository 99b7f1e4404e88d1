#include "commands.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "console.h"
#include "engine_folder.h"
#include "formats.h"
#include "generate_rules.h"
#include "run_outcome.h"
#include "zebconv.h"
#include "zebconv_terms.h"

namespace zeb::cli {

namespace {

std::vector<FormatListing> ReadFormatTable() {
  FormatEntry entries[ZEB_MAX_FORMATS]{};
  MessageFieldSpec specs[ZEB_MAX_FORMATS * ZEB_SPEC_SLOTS]{};
  const int32_t count = GetKnownTypes(entries);
  GetMessageDetails(specs);
  return ListFormats(entries, count, specs);
}


// Receives the messages of one conversion run.
class ConvertWatch {
 public:
  explicit ConvertWatch(bool quiet) : m_quiet(quiet) {}

  static int32_t Callback(const char* text, intptr_t context) {
    if (text && context) reinterpret_cast<ConvertWatch*>(context)->Take(text);
    return 1;
  }

  // After the run: --quiet shows why the run stopped early, if it did, and
  // the closing messages; everything when the run did not happen at all.
  ExitStatus Finish() {
    if (m_quiet) Write(stderr, m_outcome.Ended() ? m_closing : m_all);
    return m_outcome.Status();
  }

 private:
  void Take(std::string_view message) {
    const std::string shown = m_lineEnds.Feed(message);
    const bool closing = m_outcome.Take(message);
    if (!m_quiet) {
      Write(stderr, shown);
      return;
    }
    m_all += shown;
    if (closing || TellsWhyTheRunStopped(message)) m_closing += shown;
  }

  bool m_quiet;
  LineEnds m_lineEnds;
  RunOutcome m_outcome;
  std::string m_all;      // every message, for --quiet
  std::string m_closing;  // why the run stopped, and the closing messages, for --quiet
};

// Collects the engine's messages of a holdings generation: they name what
// made it fail.
class GenerateWatch {
 public:
  static int32_t Callback(const char* text, intptr_t context) {
    if (text && context) reinterpret_cast<GenerateWatch*>(context)->m_text += text;
    return 1;
  }
  // What the engine said, on one line.
  std::string Text() const {
    LineEnds lineEnds;
    std::string text = lineEnds.Feed(m_text);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
  }

 private:
  std::string m_text;
};

// The program's own text of a failure, and the engine's, which tells more.
std::string WithEngineText(const std::string& own, const std::string& engine) {
  return engine.empty() ? own : own + ". " + engine;
}

}  // namespace

void Complain(const std::string& command, const std::string& text) {
  Write(stderr, "zebrinet: " + (command.empty() ? "" : command + ": ") + text + "\n");
}

int RunConvert(const ConvertOptions& options) {
  const std::vector<FormatListing> formats = ReadFormatTable();
  const FormatChoice choice = ChooseFormat(formats, options.format);
  if (!choice.error.empty()) {
    Complain("convert", "--format: " + choice.error);
    return kExitUsage;
  }
  if (options.output.empty()) {
    Complain("convert", "the output file needs a name");
    return kExitUsage;
  }
  // As the page does: a run starts only on an input file that is there.
  if (!rules::FileStatusReadable(options.input)) {
    Complain("convert", "cannot find the input file " + Quoted(options.input));
    return kExitFailed;
  }
  if (options.holdings && !rules::FileStatusReadable(*options.holdings)) {
    Complain("convert", "cannot find the holdings file " + Quoted(*options.holdings));
    return kExitFailed;
  }
  ConvertWatch watch(options.quiet);
  OutputToScreen(reinterpret_cast<intptr_t>(&watch), &ConvertWatch::Callback);
  const std::string skip = std::to_string(options.skip);
  ::ConvertOptions run =
      ConvertRequest(choice.row, options.input.c_str(), options.output.c_str(),
                     options.log ? options.log->c_str() : nullptr, skip.c_str(),
                     options.recover ? ZEB_CONVERT_RECOVER : 0, static_cast<uint32_t>(CharsetByName(options.charset)));
  run.holdingsPath = options.holdings ? options.holdings->c_str() : nullptr;
  // Ctrl-C stops the run at the next record, leaving its targets as they were.
  const StopRequests stops;
  run.cancel = StopRequests::Requested();
  ConvertEx(&run);
  OutputToScreen(0, nullptr);
  return watch.Finish();
}

std::string EngineDataFolder() {
  // The engine this program is bound to, found by one of its entries, and
  // the engine's own rule for its folder.
  return DataFolderOfEngineAt(reinterpret_cast<const void*>(&::ConvertEx));
}

int RunFormats(bool json) {
  const std::vector<FormatListing> formats = ReadFormatTable();
  Write(stdout, json ? FormatTableJson(formats) : FormatTableText(formats));
  return kExitOk;
}

int RunFormatSave(const FormatSaveOptions& options) {
  const FormatDefinition definition =
      DefineFormat(options.name, options.issn, options.title, options.holdings,
                   rules::HoldingsLinkOf(options.separate || options.holdingsFollow, options.holdingsFollow));
  if (!definition.error.empty()) {
    Complain("format save", definition.error);
    return kExitUsage;
  }
  const std::vector<int32_t> named = RowsNamed(ReadFormatTable(), options.name);
  if (named.size() > 1) {
    Complain("format save", "more than one format is named " + Quoted(options.name) +
                                "; the one to replace is not clear");
    return kExitUsage;
  }
  const FormatEntry entry = rules::BuildFormatEntry(definition.fields);
  const rules::MessageSpecs specs = rules::BuildMessageSpecs(definition.rows);
  const int32_t row = named.empty() ? GetNextIndex() : named[0];
  // The engine tells why a file could not be written (a folder it could not make).
  GenerateWatch watch;
  OutputToScreen(reinterpret_cast<intptr_t>(&watch), &GenerateWatch::Callback);
  const int32_t saved = SaveFormat(row, &entry, specs.data());
  OutputToScreen(0, nullptr);
  if (saved != 1) {
    const std::string why = !watch.Text().empty()
                                ? watch.Text()
                                : "its table is full (" + std::to_string(ZEB_MAX_FORMATS) +
                                      " formats), a text holds a comma or line end that holdings.dat cannot carry, "
                                      "or holdings.dat cannot be written";
    Complain("format save", "the engine did not store the format " + Quoted(options.name) + ": " + why);
    return kExitRecordErrors;
  }
  Write(stdout, (named.empty() ? "Added format " : "Replaced format ") + Quoted(options.name) + " as row " +
                    std::to_string(row) + "\n");
  return kExitOk;
}

int RunGenerate(const GenerateOptions& options) {
  const auto engineText = [](const char* text) { return std::string(text ? text : ""); };
  rules::TorvaEntries entries;
  entries.input = options.input;
  entries.outputDirectory = options.outputDirectory;
  entries.fixups = options.fixups;
  entries.delimiter = options.delimiter;
  entries.defaultMessage = options.defaultMessage.value_or(engineText(GetOverrideMessageText()));
  entries.precedingText = options.precedingText.value_or(engineText(GetPrecedingMessageText()));
  // As on ZEB's page: the filter runs when asked for (--filter, with a name
  // or the engine's), else as the page's check box starts.
  entries.filterName = options.filter && !options.filter->empty() ? *options.filter : engineText(GetFilterScriptName());
  entries.useFilter = (options.filter || (!options.noFilter && rules::kFilterByDefault)) && !entries.filterName.empty();

  switch (rules::FirstRefusal(entries, &rules::FileStatusReadable)) {
    case rules::Refusal::None:
      break;
    case rules::Refusal::Delimiter:
      Complain("generate", "--delimiter " + Quoted(options.delimiter) +
                               ": give one character, or a backslash and the character it escapes");
      return kExitUsage;
    case rules::Refusal::Input:
      Complain("generate", "cannot find the input file " + Quoted(options.input));
      return kExitFailed;
    case rules::Refusal::Fixup:
      Complain("generate", "--fixups: the fix-up file " +
                               Quoted(rules::MissingFixup(entries.fixups, &rules::FileStatusReadable).value_or("")) +
                               " does not exist");
      return kExitFailed;
    case rules::Refusal::OutputFolder:
      Complain("generate", "the output directory " + Quoted(options.outputDirectory) + " does not exist");
      return kExitFailed;
  }

  const rules::TorvaArguments arguments = rules::BuildArguments(entries);
  // Nobody at the console (a scheduler's run, input from a file or pipe):
  // the final pause would wait for ever, and the exit status tells the outcome.
  const bool unattended = options.noWait || !InputIsInteractive();
  SetEnvironment(kNoWaitVariable, unattended ? "1" : "0");
  GenerateWatch watch;
  OutputToScreen(reinterpret_cast<intptr_t>(&watch), &GenerateWatch::Callback);
  const int32_t result = GenerateTORVAFiles(
      arguments.input.c_str(), arguments.outputDirectory.c_str(), arguments.fixups.c_str(), arguments.filter.c_str(),
      arguments.defaultMessage.c_str(), arguments.precedingText.c_str(),
      arguments.delimiter ? arguments.delimiter->c_str() : nullptr);
  OutputToScreen(0, nullptr);
  switch (rules::ClassifyGenerateResult(result)) {
    case rules::GenerateResult::Done:
      return kExitOk;
    case rules::GenerateResult::NoPerl:
      Complain("generate", WithEngineText("Unable to find Perl Interpreter", watch.Text()));
      break;
    case rules::GenerateResult::NoBatchFile:
      Complain("generate", WithEngineText("Unable to write batch file for executing Perl", watch.Text()));
      break;
    case rules::GenerateResult::StepFailed:
    case rules::GenerateResult::TextRefused:
      Complain("generate", watch.Text());
      break;
    case rules::GenerateResult::Other:
      Complain("generate", "the engine answered " + std::to_string(result));
      break;
  }
  return kExitFailed;
}

}  // namespace zeb::cli
