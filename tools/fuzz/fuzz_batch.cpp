// Fuzz target: the text of hdm.bat from arbitrary argument texts.
//
// The input is split at NUL bytes into the texts of one generation, in the
// order of the entry point's arguments (input file, output directory, fix-up
// list, filter script, default message, preceding message, delimiter), then
// the Perl root and the engine's folder. A text that the input does not reach
// is empty; the delimiter is absent unless the input reaches it.
//
// The promise checked: no argument text can add or change a command. Every
// line of the batch text is read back as the command interpreter reads it
// ("%%" is "%", blanks split words outside double quotes, "" inside quotes is
// one quote, "^" outside quotes takes the next character as it is, "<" and
// ">" redirect, "|" and "&" outside quotes would start another command) and
// must give exactly the template's words, each value in its own place and
// whole: line breaks in a value read as blanks, and only the two message
// texts are cut.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch.h"
#include "fuzz_support.h"

namespace {

using zeb::fuzz::Check;
using zeb::fuzz::Fail;

struct Redirect {
  char direction;  // '<' or '>'
  std::string target;
  bool operator==(const Redirect&) const = default;
};

struct CommandLine {
  std::vector<std::string> words;
  std::vector<Redirect> redirects;
  bool operator==(const CommandLine&) const = default;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string ExpandPercents(std::string_view line) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    out += line[i];
    if (line[i] == '%' && i + 1 < line.size() && line[i + 1] == '%') ++i;
  }
  return out;
}

// One word from the start of s, quotes and carets resolved. Fails on a
// character that would end the command or start another one.
std::string TakeWord(std::string_view& s) {
  std::string word;
  bool inQuotes = false;
  size_t i = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (inQuotes) {
      if (c != '"') {
        word += c;
      } else if (i + 1 < s.size() && s[i + 1] == '"') {
        word += '"';
        ++i;
      } else {
        inQuotes = false;
      }
      continue;
    }
    if (IsBlank(c) || c == '<' || c == '>') break;
    if (c == '|' || c == '&') Fail("a command separator stands outside quotes");
    if (c == '"') {
      inQuotes = true;
    } else if (c == '^') {
      Check(i + 1 < s.size(), "a caret ends the line");
      word += s[++i];
    } else {
      word += c;
    }
  }
  Check(!inQuotes, "a quoted value runs to the end of the line");
  s.remove_prefix(i);
  return word;
}

CommandLine ParseLine(std::string_view rawLine) {
  const std::string line = ExpandPercents(rawLine);
  std::string_view rest = line;
  CommandLine parsed;
  auto skipBlanks = [&rest] {
    while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
  };
  for (skipBlanks(); !rest.empty(); skipBlanks()) {
    if (rest.front() == '<' || rest.front() == '>') {
      const char direction = rest.front();
      rest.remove_prefix(1);
      Check(rest.empty() || (rest.front() != '<' && rest.front() != '>'), "a doubled redirection");
      skipBlanks();
      std::string target = TakeWord(rest);
      parsed.redirects.push_back({direction, std::move(target)});
      continue;
    }
    parsed.words.push_back(TakeWord(rest));
  }
  return parsed;
}

// A value as it must reach the script: line breaks read as blanks.
std::string Flat(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

// The message texts are cut to their first 510 bytes, or up to three fewer
// where the cut would split a UTF-8 sequence.
std::string CutMessage(std::string_view text) {
  std::string_view cut = zeb::CutMessage(text);
  Check(text.substr(0, cut.size()) == cut, "a message text is not a start of the given text");
  const size_t limit = std::min(text.size(), zeb::kMessageTextLimit);
  Check(cut.size() <= limit && cut.size() + 3 >= limit, "a message text is cut at the wrong place");
  return Flat(cut);
}

std::string OutputPrefix(std::string_view directory) {
  std::string out = Flat(directory);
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

  const std::string batch = zeb::BatchText(request, perlRoot, folder);

  // The lines expected, word by word.
  const std::string root = Flat(perlRoot);
  const std::string engineDir = Flat(folder);
  const std::string output = OutputPrefix(request.outputDirectory);
  const std::vector<std::string> interpreter = {root + "\\bin\\perl.exe", "-I" + root + "\\lib"};
  std::vector<CommandLine> expected;
  std::string input = Flat(request.input);
  if (zeb::FilterRuns(request.filterScript)) {
    CommandLine filter{interpreter, {}};
    filter.words.push_back(Flat(zeb::FilterDirectory(request.filterScript, folder)) + Flat(request.filterScript));
    for (const std::string& w : {std::string("-i"), input, std::string("-o"), std::string("filtered.tmp")})
      filter.words.push_back(w);
    if (request.delimiter) {
      filter.words.push_back("-b");
      filter.words.push_back(Flat(*request.delimiter));
    }
    expected.push_back(filter);
    input = "filtered.tmp";
  }
  CommandLine main{interpreter, {}};
  main.words.push_back(engineDir + "hdm.pl");
  main.words.push_back(input);
  for (std::string_view list = request.fixupList; !list.empty();) {
    const size_t semicolon = list.find(';');
    if (std::string_view name = list.substr(0, semicolon); !name.empty()) main.words.push_back(Flat(name));
    list = semicolon == std::string_view::npos ? std::string_view() : list.substr(semicolon + 1);
  }
  for (const char* option : {"-o", "torva.dat", "-m", "torva.lhm", "-l", "torva.log"}) {
    const std::string_view text = option;
    main.words.push_back(text.front() == '-' ? std::string(text) : output + std::string(text));
  }
  if (request.delimiter) {
    main.words.push_back("-b");
    main.words.push_back(Flat(*request.delimiter));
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
                      {{'>', output + "torva.lhd"}}});
  expected.push_back({{interpreter[0], interpreter[1], "-n", engineDir + "lhindex.pl"},
                      {{'<', output + "torva.lhm"}, {'>', output + "torva.lhi"}}});

  // The text: the command lines, then the fixed trailer, and nothing after.
  constexpr std::string_view kTrailer =
      "@echo off\necho Conversion to VX format complete\necho Check the log file for any errors\npause\n";
  Check(batch.size() >= kTrailer.size() && batch.ends_with(kTrailer), "the batch text does not end with its trailer");
  std::string_view commands = std::string_view(batch).substr(0, batch.size() - kTrailer.size());
  size_t line = 0;
  while (!commands.empty()) {
    const size_t lf = commands.find('\n');
    Check(lf != std::string_view::npos, "a command line lacks its line end");
    Check(line < expected.size(), "the batch text holds a command line too many");
    Check(ParseLine(commands.substr(0, lf)) == expected[line], "a command line does not read back as its template");
    commands.remove_prefix(lf + 1);
    ++line;
  }
  Check(line == expected.size(), "the batch text lacks a command line");
  return 0;
}
