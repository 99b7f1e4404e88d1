// The built zebrinet, run as a user runs it: a copy of the program beside
// its own copy of the engine library in a scratch folder (the engine keeps
// holdings.dat and writes hdm.bat beside itself), started as a process of
// its own with standard input from the null device, no terminal window for
// the batch file, and a working folder of its own. Under Windows (wine) the
// program is started with its arguments in UTF-16, as a shell starts it.
//
//   ProgramCopy zebrinet;
//   CliResult r = zebrinet.Run({"formats", "--json"});
//   EXPECT_EQ(r.status, 0);
//
// Texts are UTF-8 throughout; U8() makes a path of one, since Windows reads a
// narrow path in its ANSI code page.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "scratch_folder.h"
#include "utf8_path.h"

struct CliResult {
  // The exit status. POSIX: 128 + the signal's number when one ended it.
  // Windows: the process's exit code, such as the loader's NTSTATUS.
  long long status = -1;
  // Standard output and error as text: on Windows, whose programs end
  // their lines with CR LF, each CR LF read as LF.
  std::string out;
  std::string err;
};

// The separator the engine puts between a folder it is given and a file
// name it adds.
#ifdef _WIN32
inline constexpr char kEngineSeparator = '\\';
inline constexpr const char* kProgramName = "zebrinet.exe";
#else
inline constexpr char kEngineSeparator = '/';
inline constexpr const char* kProgramName = "zebrinet";
#endif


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
  // The same folder as the engine names it, ending with its separator.
  std::string engineDir() const { return EngineFolder(dir()); }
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
