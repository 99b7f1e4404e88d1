// The built zebrinet, run as a user runs it: a copy of the program beside
// its own copy of the engine library in a scratch folder (the engine keeps
// holdings.dat and writes hdm.bat beside itself), started as a process of
// its own with standard input from /dev/null, no terminal window for the
// batch file, and a working folder of its own.
//
//   ProgramCopy zebrinet;
//   CliResult r = zebrinet.Run({"formats", "--json"});
//   EXPECT_EQ(r.status, 0);
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "scratch_folder.h"

struct CliResult {
  int status = -1;  // the exit status; 128 + the signal's number when one ended it
  std::string out;
  std::string err;
};

class ProgramCopy {
 public:
  struct File {
    std::string name;   // relative to the program's folder
    std::string bytes;
  };
  // Environment settings for a run: a value, or none to unset.
  using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

  explicit ProgramCopy(std::initializer_list<File> files = {});

  // The program's folder, where the engine's files are, ending with "/".
  std::string dir() const { return m_folder.dir() + "bin/"; }
  // A folder for the test's own files, ending with "/"; also the working
  // folder of every run.
  std::string work() const { return m_folder.dir() + "work/"; }
  std::string Read(const std::string& nameInDir) const;
  // Puts `library` in place of the engine library beside the program;
  // empty: leaves none there.
  void ReplaceEngine(const std::string& library) const;

  CliResult Run(const std::vector<std::string>& arguments, const Environment& environment = {}) const;

 private:
  ScratchFolder m_folder;
};
