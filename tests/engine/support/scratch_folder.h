// A fresh temporary folder for one test, removed with everything in it when
// the object goes. Files are written and read as raw bytes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "file_bytes.h"

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  // The folder as the engine names folders: ending with "/".
  std::string dir() const { return path_.string() + "/"; }

  // Writes bytes to a file of the folder (name may hold subfolders, which are made).
  void Write(const std::string& name, const std::string& bytes) const;
  // The file's bytes; empty when it does not exist.
  std::string Read(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

