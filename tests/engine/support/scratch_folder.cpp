#include "scratch_folder.h"

#include <atomic>
#include <chrono>

#include "library_loader.h"

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
  static std::atomic<unsigned> counter{0};
  // The start time too: under wine, a folder too deep for the runtime to
  // remove stays behind, and a later process may get the same id.
  static const auto started = std::chrono::steady_clock::now().time_since_epoch().count();
  path_ = fs::temp_directory_path() / ("zeb_test_" + std::to_string(zebtest::ProcessId()) + "_" +
                                       std::to_string(started) + "_" + std::to_string(counter++));
  fs::remove_all(path_);
  fs::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

namespace {

// Names are UTF-8: on Windows a path made from a plain string would read
// them in the ANSI code page.
fs::path Utf8Name(const std::string& name) { return fs::path(std::u8string(name.begin(), name.end())); }

}  // namespace

void ScratchFolder::Write(const std::string& name, const std::string& bytes) const {
  WriteBytes(path_ / Utf8Name(name), bytes);
}

std::string ScratchFolder::Read(const std::string& name) const { return ReadBytes(path_ / Utf8Name(name)); }
