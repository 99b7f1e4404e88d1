// A fresh temporary folder for one test, removed with everything in it when
// the object goes. Files are written and read as raw bytes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The folder as the engine names folders: ending with "/".
  std::string dir() const { return path_.string() + "/"; }

  // Writes bytes to a file of the folder (name may hold subfolders, which are made).
  void Write(const std::string& name, const std::string& bytes) const;
  // The file's bytes; empty when it does not exist.
  std::string Read(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

// Raw bytes of any file; empty when it does not exist.
std::string ReadBytes(const std::filesystem::path& file);
void WriteBytes(const std::filesystem::path& file, const std::string& bytes);

// The items of a file of NUL-terminated texts, as the stand-ins for Perl and
// the command interpreter record what they were given.
std::vector<std::string> ReadRecord(const std::filesystem::path& file);
