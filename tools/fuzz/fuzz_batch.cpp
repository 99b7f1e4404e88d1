// Fuzz target: the text of hdm.bat from arbitrary argument texts.
//
// The input is split at NUL bytes into the texts of one generation, in the
// order of the entry point's arguments (input file, output directory, fix-up
// list, filter script, default message, preceding message, delimiter), then
// the Perl root and the engine's folder. A text that the input does not reach
// is empty; the delimiter is absent unless the input reaches it.
//
// The promise checked: no argument text can add or change a command. Every
// line of the batch text is read back by the batch runner's own reading of a
// command line (batch_line.h: the command interpreter's rules, then the
// splitting of the program's C runtime) and must give exactly the template's
// words and redirections, each value in its own place and whole; only the
// two message texts are cut. Texts with control characters are refused
// before anything is written, and are not read back.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "batch.h"
#include "batch_line.h"
#include "fuzz_support.h"

namespace {

using zeb::fuzz::Check;
using zeb::fuzz::Fail;

// A command line as it must read back: its words, and the files its input
// and output are redirected to.
struct CommandLine {
  std::vector<std::string> words;
  std::vector<zeb::batchrun::Redirection> redirects;
};

zeb::batchrun::Redirection Redirect(char direction, std::string path) {
  return {direction == '<' ? 0 : 1, false, std::move(path)};
}

// Whether the runner reads the line (percents expanded) as exactly that command.
bool ReadsAs(std::string_view rawLine, const CommandLine& expected) {
  std::string error;
  const std::optional<zeb::batchrun::Command> command =
      zeb::batchrun::ParseCommand(zeb::batchrun::ExpandPercents(rawLine), error);
  if (!command) Fail("a command line does not read as a command");
  std::vector<std::string> words;
  for (const zeb::batchrun::Word& word : command->words) words.push_back(word.text);
  return words == expected.words && command->redirections == expected.redirects;
}

// The message texts are cut to their first 510 bytes, or up to three fewer
// where the cut would split a UTF-8 sequence.
std::string CutMessage(std::string_view text) {
  std::string_view cut = zeb::CutMessage(text);
  Check(text.substr(0, cut.size()) == cut, "a message text is not a start of the given text");
  const size_t limit = std::min(text.size(), zeb::kMessageTextLimit);
  Check(cut.size() <= limit && cut.size() + 3 >= limit, "a message text is cut at the wrong place");
  return std::string(cut);
}

std::string OutputPrefix(std::string_view directory) {
  std::string out = std::string(directory);
  if (!directory.empty() && directory.back() != '\\' && directory.back() != '/') out += '\\';
  return out;
}

struct Texts {
  std::string_view parts[9];
  bool delimiterPresent = false;
};

Texts SplitInput(std::string_view input) {
  Texts texts;
  size_t n = 0;
  while (n < 9) {
    const size_t nul = input.find('\0');
    texts.parts[n++] = input.substr(0, nul);
    if (nul == std::string_view::npos) break;
    input.remove_prefix(nul + 1);
  }
  texts.delimiterPresent = n > 6;
  return texts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Texts texts = SplitInput({reinterpret_cast<const char*>(data), size});
  const std::string_view* p = texts.parts;
  zeb::BatchRequest request{p[0], p[1], p[2], p[3], p[4], p[5], std::nullopt};
  if (texts.delimiterPresent) request.delimiter = p[6];
  const std::string_view perlRoot = p[7].empty() ? std::string_view("C:\\Perl") : p[7];
  const std::string_view folder = p[8].empty() ? std::string_view("C:\\Conv\\") : p[8];
  if (zeb::FirstRefusedText(request, perlRoot, folder, [](std::string_view) { return true; })) return 0;

  const std::string batch = zeb::BatchText(request, perlRoot, folder);

  // The lines expected, word by word.
  const std::string root = std::string(perlRoot);
  const std::string engineDir = std::string(folder);
  const std::string output = OutputPrefix(request.outputDirectory);
  const std::vector<std::string> interpreter = {root + "\\bin\\perl.exe", "-I" + root + "\\lib"};
  std::vector<CommandLine> expected;
  std::string input = std::string(request.input);
  if (zeb::FilterRuns(request.filterScript)) {
    CommandLine filter{interpreter, {}};
    filter.words.push_back(std::string(zeb::FilterDirectory(request.filterScript, folder)) + std::string(request.filterScript));
    for (const std::string& w : {std::string("-i"), input, std::string("-o"), std::string("filtered.tmp")})
      filter.words.push_back(w);
    if (request.delimiter) {
      filter.words.push_back("-b");
      filter.words.push_back(std::string(*request.delimiter));
    }
    expected.push_back(filter);
    input = "filtered.tmp";
  }
  CommandLine main{interpreter, {}};
  main.words.push_back(engineDir + "hdm.pl");
  main.words.push_back(input);
  for (std::string_view list = request.fixupList; !list.empty();) {
    const size_t semicolon = list.find(';');
    if (std::string_view name = list.substr(0, semicolon); !name.empty()) main.words.push_back(std::string(name));
    list = semicolon == std::string_view::npos ? std::string_view() : list.substr(semicolon + 1);
  }
  for (const char* option : {"-o", "torva.dat", "-m", "torva.lhm", "-l", "torva.log"}) {
    const std::string_view text = option;
    main.words.push_back(text.front() == '-' ? std::string(text) : output + std::string(text));
  }
  if (request.delimiter) {
    main.words.push_back("-b");
    main.words.push_back(std::string(*request.delimiter));
  }
  if (!request.overrideMessage.empty()) {
    main.words.push_back("-d");
    main.words.push_back(CutMessage(request.overrideMessage));
  }
  if (!request.precedingMessage.empty()) {
    main.words.push_back("-i");
    main.words.push_back(CutMessage(request.precedingMessage));
  }
  main.words.push_back("-c");
  main.words.push_back(engineDir + "holdout.cfg");
  expected.push_back(main);
  expected.push_back({{interpreter[0], interpreter[1], engineDir + "lhdimport.pl", "-s", output + "torva.dat"},
                      {Redirect('>', output + "torva.lhd")}});
  expected.push_back({{interpreter[0], interpreter[1], "-n", engineDir + "lhindex.pl"},
                      {Redirect('<', output + "torva.lhm"), Redirect('>', output + "torva.lhi")}});

  // The text: the command lines, each among its checks (lines that start
  // with "@" and do not show), then the fixed trailer, the batch's end, and
  // the blocks that tell which step failed.
  constexpr std::string_view kTrailer =
      "@echo off\necho Conversion to VX format complete\necho Check the log file for any errors\n"
      "@if not \"%~1\"==\"nowait\" pause\nexit /b 0\n";
  const size_t trailer = batch.find(kTrailer);
  Check(trailer != std::string::npos, "the batch text lacks its trailer");
  std::string_view commands = std::string_view(batch).substr(0, trailer);
  size_t line = 0;
  while (!commands.empty()) {
    const size_t lf = commands.find('\n');
    Check(lf != std::string_view::npos, "a command line lacks its line end");
    if (commands.front() != '@') {
      Check(line < expected.size(), "the batch text holds a command line too many");
      // A line that starts with a quote is a command to the runner, whatever its first word.
      Check(commands.front() == '"', "a command line does not start with its quoted program");
      Check(ReadsAs(commands.substr(0, lf), expected[line]), "a command line does not read back as its template");
      ++line;
    }
    commands.remove_prefix(lf + 1);
  }
  Check(line == expected.size(), "the batch text lacks a command line");
  // After the end, only labels, echoes, pauses and exits: no program runs.
  for (std::string_view rest = std::string_view(batch).substr(trailer + kTrailer.size()); !rest.empty();) {
    const size_t lf = rest.find('\n');
    Check(lf != std::string_view::npos, "a closing line lacks its line end");
    const std::string_view closing = rest.substr(0, lf);
    Check(closing.starts_with(':') || closing.starts_with("@echo off") || closing.starts_with("echo ") ||
              closing == "@if not \"%~1\"==\"nowait\" pause" || closing.starts_with("exit /b "),
          "a line after the batch's end runs something");
    rest.remove_prefix(lf + 1);
  }
  return 0;
}
