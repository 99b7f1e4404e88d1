#include "fuzz_support.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "frame.h"
#include "messages.h"

namespace zeb::fuzz {

namespace fs = std::filesystem;

namespace {

std::vector<std::string>& MessageList() {
  static std::vector<std::string> messages;
  return messages;
}

int32_t Collect(const char* text, intptr_t) {
  MessageList().emplace_back(text);
  return 0;
}

std::string MakeScratchDir() {
  std::error_code error;
  fs::path base = "/dev/shm";
  if (!fs::is_directory(base, error) || ::access(base.c_str(), W_OK) != 0) base = fs::temp_directory_path();
  std::string pattern = (base / "zeb_fuzz_XXXXXX").string();
  if (!::mkdtemp(pattern.data())) Fail("cannot make a scratch folder");
  static const std::string made = pattern;
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(made, ignored);
  });
  return pattern + "/";
}

}  // namespace

const std::string& ScratchDir() {
  static const std::string dir = MakeScratchDir();
  return dir;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) Fail("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void LoadEngineOnce() {
  static const bool loaded = [] {
    LoadEngine(ScratchDir() + "libzebconv.so");
    RegisterCallback(0, Collect);
    return true;
  }();
  (void)loaded;
}

const std::vector<std::string>& Messages() { return MessageList(); }
void ClearMessages() { MessageList().clear(); }

void Fail(std::string_view what) {
  std::fprintf(stderr, "\n*** broken promise: %.*s\n", static_cast<int>(what.size()), what.data());
  std::fflush(stderr);
  std::abort();
}

std::string TextModeRead(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\x1a'));
  std::string text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text.push_back(bytes[i]);
  }
  return text;
}

int AtoiWrapped16(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint16_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = static_cast<uint16_t>(value * 10u + static_cast<unsigned>(text[i] - '0'));
  if (negative) value = static_cast<uint16_t>(0u - value);
  return static_cast<int16_t>(value);
}

}  // namespace zeb::fuzz
