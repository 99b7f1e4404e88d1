#include "cli_run.h"

#include <filesystem>

namespace fs = std::filesystem;

fs::path U8(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

ProgramCopy::ProgramCopy(std::initializer_list<File> files) {
  fs::create_directories(dir());
  fs::create_directories(work());
  fs::copy_file(ZEB_CLI_PROGRAM, dir() + kProgramName);
  fs::copy_file(ZEB_ENGINE_LIBRARY_FILE, dir() + fs::path(ZEB_ENGINE_LIBRARY_FILE).filename().string());
  for (const File& f : files) WriteBytes(U8(dir() + f.name), f.bytes);
}

void ProgramCopy::ReplaceEngine(const std::string& library) const {
  const fs::path engine = dir() + fs::path(ZEB_ENGINE_LIBRARY_FILE).filename().string();
  fs::remove(engine);
  if (!library.empty()) fs::copy_file(library, engine);
}

std::string EngineFolder(const std::string& dir) {
#ifdef _WIN32
  const std::u8string name = fs::absolute(U8(dir)).make_preferred().u8string();
  return std::string(name.begin(), name.end());
#else
  return dir;
#endif
}

std::string ProgramCopy::Read(const std::string& nameInDir) const { return ReadBytes(U8(dir() + nameInDir)); }
