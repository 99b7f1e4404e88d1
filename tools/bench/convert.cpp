// Runs one conversion through the library's exported ConvertEx, as the desktop
// program does, and reports how long the call took, the memory the process
// held before and after it, and the last messages of the run.
//
//   zeb_bench_convert [--type N] [--log PATH] [--intervening TEXT] [--tail N] [--recover]
//                     [--charset as-read|utf-8|cp1252] [--holdings PATH] INPUT OUTPUT
//
// OUTPUT and the log may be /dev/null: the engine opens them as ordinary files.
// The report goes to standard output as "key value" lines, then one
// "message: ..." line for each of the last messages.
#include <sys/resource.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "zebconv.h"
#include "zebconv_terms.h"

namespace {

// Keeps the last few messages only, so a run that reports a problem for
// every record does not make the harness itself grow.
class MessageTail {
 public:
  explicit MessageTail(size_t keep) : kept_(keep) {}

  void Add(const char* text) {
    std::string& slot = kept_[total_ % kept_.size()];
    slot.clear();
    // Line ends and the carriage returns around halt notices would break
    // the one-line report.
    for (const char* c = text; *c != '\0'; ++c) {
      if (*c == '\r' || *c == '\n') {
        if (!slot.empty() && slot.back() != ' ') slot += ' ';
      } else {
        slot += *c;
      }
    }
    while (!slot.empty() && slot.back() == ' ') slot.pop_back();
    ++total_;
  }

  uint64_t Total() const { return total_; }

  template <typename Visit>
  void ForEach(Visit visit) const {
    const uint64_t first = total_ > kept_.size() ? total_ - kept_.size() : 0;
    for (uint64_t i = first; i < total_; ++i) visit(kept_[i % kept_.size()]);
  }

 private:
  std::vector<std::string> kept_;
  uint64_t total_ = 0;
};

int32_t Collect(const char* text, intptr_t userValue) {
  reinterpret_cast<MessageTail*>(userValue)->Add(text);
  return 0;
}

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

int Usage() {
  std::fprintf(stderr,
               "usage: zeb_bench_convert [--type N] [--log PATH] [--intervening TEXT] [--tail N] [--recover] "
               "[--charset as-read|utf-8|cp1252] [--holdings PATH] INPUT OUTPUT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int32_t type = 1;  // the built-in USMARC row: holdings records carry a 004
  const char* log = nullptr;
  const char* holdings = nullptr;
  const char* intervening = "0";
  size_t tail = 4;
  uint32_t flags = 0;
  int32_t charset = ZEB_CHARSET_AS_READ;
  std::vector<const char*> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--recover") {
      flags |= ZEB_CONVERT_RECOVER;
    } else if (arg.size() > 2 && arg.substr(0, 2) == "--") {
      if (i + 1 >= argc) return Usage();
      const char* value = argv[++i];
      const char* end = value + std::strlen(value);
      if (arg == "--type") {
        if (std::from_chars(value, end, type).ptr != end) return Usage();
      } else if (arg == "--tail") {
        if (std::from_chars(value, end, tail).ptr != end || tail == 0) return Usage();
      } else if (arg == "--log") {
        log = value;
      } else if (arg == "--holdings") {
        holdings = value;
      } else if (arg == "--intervening") {
        intervening = value;
      } else if (arg == "--charset") {
        if ((charset = zeb::CharsetByName(value)) < 0) return Usage();
      } else {
        return Usage();
      }
    } else {
      paths.push_back(argv[i]);
    }
  }
  if (paths.size() != 2) return Usage();

  MessageTail messages(tail);
  OutputToScreen(reinterpret_cast<intptr_t>(&messages), Collect);
  const long before = PeakKilobytes();
  const auto start = std::chrono::steady_clock::now();
  ConvertOptions options =
      zeb::ConvertRequest(type, paths[0], paths[1], log, intervening, flags, static_cast<uint32_t>(charset));
  options.holdingsPath = holdings;
  const int32_t result = ConvertEx(&options);
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;

  std::printf("result %d\nconvert_seconds %.6f\nrss_before_kb %ld\nrss_peak_kb %ld\nmessages %llu\n",
              static_cast<int>(result), seconds.count(), before, PeakKilobytes(),
              static_cast<unsigned long long>(messages.Total()));
  messages.ForEach([](const std::string& text) { std::printf("message: %s\n", text.c_str()); });
  return result == 1 ? 0 : 1;
}
