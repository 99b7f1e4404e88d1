#include "scratch_folder.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>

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

void ScratchFolder::Write(const std::string& name, const std::string& bytes) const { WriteBytes(path_ / name, bytes); }

std::string ScratchFolder::Read(const std::string& name) const { return ReadBytes(path_ / name); }

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::vector<std::string> ReadRecord(const std::filesystem::path& file) {
  std::vector<std::string> items;
  const std::string all = ReadBytes(file);
  size_t start = 0;
  for (size_t end; (end = all.find('\0', start)) != std::string::npos; start = end + 1)
    items.push_back(all.substr(start, end - start));
  return items;
}
