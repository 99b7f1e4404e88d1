/*
 * Both read functions load the whole file in binary mode, so line endings reach tests
 * untranslated.
 */
#include "file_bytes.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const fs::path& file, std::string_view bytes) {
  if (file.has_parent_path()) fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Checked after the write, so a file that could not be opened or written throws.
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::vector<std::string> ReadRecord(const std::filesystem::path& file) {
  std::vector<std::string> items;
  const std::string all = ReadBytes(file);
  size_t start = 0;
  // Bytes after the last NUL are dropped, so an unterminated final text is not returned.
  for (size_t end; (end = all.find('\0', start)) != std::string::npos; start = end + 1)
    items.push_back(all.substr(start, end - start));
  return items;
}
