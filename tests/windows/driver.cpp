// Converts MARC files through the exports of zebconv.dll, for the comparison
// of the Windows build with the Linux one. Reads a list of cases, one a line:
//   <name> TAB <type> TAB <flags> TAB <intervening text> TAB <input file> [TAB <holdings file>]
// and for each calls ConvertEx with <folder>\<name>.out and <folder>\<name>.log,
// and writes the messages it received to <folder>\<name>.msg, each followed
// by a NUL. Usage: zeb_win_driver <case list> <folder>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "zebconv.h"
#include "zebconv_terms.h"

namespace {

int32_t Collect(const char* text, intptr_t user) {
  *reinterpret_cast<std::string*>(user) += std::string(text) + '\0';
  return 0;
}

std::string Utf8(const wchar_t* text) {
  std::string out;
  for (; *text; ++text) {
    if (*text >= 0x80) return {};  // the tests name their files in ASCII
    out += static_cast<char>(*text);
  }
  return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zeb_win_driver <case list> <folder>\n");
    return 2;
  }
  std::ifstream list(argv[1], std::ios::binary);
  if (!list) {
    std::fprintf(stderr, "cannot read the case list\n");
    return 2;
  }
  const std::string folder = Utf8(argv[2]) + "\\";
  std::string line;
  int cases = 0;
  while (std::getline(list, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const size_t a = line.find('\t'), b = line.find('\t', a + 1), f = line.find('\t', b + 1),
                 c = line.find('\t', f + 1);
    if (a == std::string::npos || b == std::string::npos || f == std::string::npos || c == std::string::npos) {
      std::fprintf(stderr, "bad case line: %s\n", line.c_str());
      return 2;
    }
    const std::string name = line.substr(0, a);
    const int type = std::atoi(line.substr(a + 1, b - a - 1).c_str());
    const auto flags = static_cast<uint32_t>(std::strtoul(line.substr(b + 1, f - b - 1).c_str(), nullptr, 10));
    const std::string intervening = line.substr(f + 1, c - f - 1);
    const size_t h = line.find('\t', c + 1);
    const std::string input = line.substr(c + 1, h == std::string::npos ? h : h - c - 1);
    const std::string holdings = h == std::string::npos ? std::string() : line.substr(h + 1);
    std::string messages;
    OutputToScreen(reinterpret_cast<intptr_t>(&messages), Collect);
    const std::string output = folder + name + ".out", log = folder + name + ".log";
    ConvertOptions options =
        zeb::ConvertRequest(type, input.c_str(), output.c_str(), log.c_str(), intervening.c_str(), flags);
    options.holdingsPath = holdings.empty() ? nullptr : holdings.c_str();
    ConvertEx(&options);
    std::ofstream(folder + name + ".msg", std::ios::binary) << messages;
    ++cases;
  }
  std::printf("%d cases\n", cases);
  return 0;
}
