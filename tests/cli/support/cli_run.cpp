/*
 * Lays out the scratch copy every run uses: the constructor fills the bin folder with the program,
 * its engine library and any given files, which ReplaceEngine and Read then work on.
 */
#include "cli_run.h"

#include <filesystem>

namespace fs = std::filesystem;

ProgramCopy::ProgramCopy(std::initializer_list<File> files) {
  fs::create_directories(dir());
  fs::create_directories(work());
  fs::copy_file(ZEB_CLI_PROGRAM, dir() + kProgramName);
  fs::copy_file(ZEB_ENGINE_LIBRARY_FILE, dir() + fs::path(ZEB_ENGINE_LIBRARY_FILE).filename().string());
  for (const File& f : files) WriteBytes(U8(dir() + f.name), f.bytes);
}

void ProgramCopy::ReplaceEngine(const std::string& library) const {
  const fs::path engine = dir() + fs::path(ZEB_ENGINE_LIBRARY_FILE).filename().string();
  // Removed first because copy_file with default options fails when the target already exists.
  fs::remove(engine);
  if (!library.empty()) fs::copy_file(library, engine);
}

std::string ProgramCopy::Read(const std::string& nameInDir) const { return ReadBytes(U8(dir() + nameInDir)); }
