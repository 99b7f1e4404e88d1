// Output and log are written beside their targets and put in their places
// whole when the run ends: a target keeps its mode, a run that fails or is
// refused leaves every target as it was and no part file, a part file left
// by a stopped run is removed (and the log says so), and a file of a part
// file's name that the program did not make is never touched.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "convert_harness.h"
#include "file_bytes.h"
#include "zebconv_terms.h"

namespace fs = std::filesystem;
using namespace zeb::test;

namespace {

const std::string kBib = BibRecord("12345678", "0028-0836", "Nature");
const std::string kBibLine = "0028-0836\tNature \t" + std::string(kHoldingsColumn) + "\r\n\r\n";
const std::string kHoldings = HoldingsRecord("98765", "12345678");
const std::string kLastMonthsOutput = "0028-0836\tLast month \t\r\n\r\n";
const std::string kLastMonthsLog = "Conversion complete : records processed 1 records output 1\r\r\n";

std::vector<std::string> PartFiles(const LoadedEngine& engine) {
  std::vector<std::string> parts;
  for (const auto& entry : fs::directory_iterator(engine.dir()))
    if (entry.path().filename().string().ends_with(".zebrinet-part")) parts.push_back(entry.path().filename());
  return parts;
}

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Runs `body` in a child process (where `prepare` first changes what the
// process may do) and answers the messages the child's run handed out.
std::vector<std::string> InChild(ConvertHarness& h, const std::function<void()>& prepare,
                                 const std::function<void()>& body) {
  int pipe[2];
  if (::pipe(pipe) != 0) return {"no pipe"};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    // Nothing of the test goes on in the child, whatever happens.
    try {
      prepare();
      body();
    } catch (...) {
      ::_exit(5);
    }
    for (const std::string& message : h.messages) {
      const std::string line = message + '\0';
      if (::write(pipe[1], line.data(), line.size()) < 0) ::_exit(2);
    }
    ::_exit(0);
  }
  ::close(pipe[1]);
  std::string all;
  char buffer[4096];
  for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;) all.append(buffer, static_cast<size_t>(got));
  ::close(pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::vector<std::string> messages;
  for (size_t at = 0, end; (end = all.find('\0', at)) != std::string::npos; at = end + 1)
    messages.push_back(all.substr(at, end - at));
  return messages;
}

// Takes away what lets root write where the file permissions say no, so
// that a read-only folder is read-only to this process too.
void DropFileOverrides() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (::syscall(SYS_capget, &header, data) != 0) ::_exit(3);
  for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
    data[cap / 32].effective &= ~(1u << (cap % 32));
  }
  if (::syscall(SYS_capset, &header, data) != 0) ::_exit(3);
}

}  // namespace

// A target, named with letters beyond ASCII, keeps the mode it had; a new
// one gets the mode any new file gets.
TEST(Targets, AReplacedTargetKeepsItsMode) {
  ConvertHarness h;
  WriteBytes(h.Path("in.mrc"), kHoldings + kBib);
  const std::string out = h.Path("Bestände é.txt");
  const std::string log = h.Path("Bestände é.log");
  WriteBytes(out, kLastMonthsOutput);
  ASSERT_EQ(::chmod(out.c_str(), 0640), 0);
  EXPECT_EQ(h.ConvertPaths(1, h.Path("in.mrc").c_str(), out.c_str(), log.c_str(), "0"), 1);
  EXPECT_EQ(h.messages, RunMessages({}, true, 2, 1, 0, 0));
  EXPECT_EQ(ReadBytes(out), kBibLine);
  EXPECT_EQ(ModeOf(out), 0640u);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(ModeOf(log), 0666u & ~mask);
  EXPECT_TRUE(PartFiles(h.engine).empty());
}

// A part file that a stopped run left is the program's own: the next run to
// the same output removes it and says so, in its messages and its log.
TEST(Targets, APartFileAStoppedRunLeftIsRemovedAndTheLogSaysSo) {
  ConvertHarness h;
  WriteBytes(h.Path("out.txt"), kLastMonthsOutput);
  const std::string part = h.Path("out.txt.zebrinet-part");
  WriteBytes(part, "0028-0836\tCut sho");
  // The mark the program gives its part files.
  ASSERT_EQ(::setxattr(part.c_str(), "user.zebrinet", "part", 4, 0), 0);
  EXPECT_EQ(h.Convert(kHoldings + kBib), 1);
  const std::string note = "Removed \"" + part + "\", left by a run that was stopped\r\n";
  EXPECT_EQ(h.messages, RunMessages({note}, true, 2, 1, 0, 0));
  EXPECT_EQ(h.Output(), kBibLine);
  EXPECT_EQ(h.Log(), OnDisk(note + EndMessage(true, 2, 1) + CountsMessage(0, 0)));
  EXPECT_TRUE(PartFiles(h.engine).empty());
}

// A file of a part file's name that the program did not make, and a part
// file's name given as a file of the run, are refused before anything is
// written: every file stays as it was.
TEST(Targets, NamesOfPartFilesThatAreNotTheRunsOwnAreRefused) {
  struct Case {
    const char* what;
    const char* input;
    const char* output;
    const char* log;
    std::string message;  // the file the refusal names, in the engine's folder
  } cases[] = {
      {"a user's file beside the output", "in.mrc", "out.txt", "run.log", "out.txt.zebrinet-part"},
      {"a user's file beside the log", "in.mrc", "out.txt", "run.log", "run.log.zebrinet-part"},
      {"a part file as the input", "out.txt.zebrinet-part", "out.txt", "run.log", "out.txt.zebrinet-part"},
      {"a part file's name as the output", "in.mrc", "run.log.zebrinet-part", "run.log", "run.log.zebrinet-part"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConvertHarness h;
    WriteBytes(h.Path("in.mrc"), kHoldings + kBib);
    WriteBytes(h.Path("out.txt"), kLastMonthsOutput);
    WriteBytes(h.Path("run.log"), kLastMonthsLog);
    const std::string users = "the user's own\n";
    WriteBytes(h.Path(c.message), users);
    EXPECT_EQ(h.ConvertPaths(1, h.Path(c.input).c_str(), h.Path(c.output).c_str(), h.Path(c.log).c_str(), "0"), 1);
    ASSERT_EQ(h.messages.size(), 3u);
    EXPECT_NE(h.messages.back().find("\"" + h.Path(c.message) + "\""), std::string::npos) << h.messages.back();
    EXPECT_EQ(h.messages.back().rfind("Error 1 : ", 0), 0u);
    EXPECT_EQ(h.Output(), kLastMonthsOutput);
    EXPECT_EQ(h.Log(), kLastMonthsLog);
    EXPECT_EQ(h.engine.files(c.message), users);
    EXPECT_EQ(PartFiles(h.engine), std::vector<std::string>{c.message});
  }
}

// A disk that fills while the run writes: the run names the file that could
// not be written, and leaves both targets as they were and no part file.
TEST(Targets, AFullDiskLeavesTheTargetsAndNoPartFile) {
  // Enough output to pass the limit below.
  std::string input;
  for (int i = 0; i < 3000; ++i) {
    const std::string n = std::to_string(10000000 + i);
    input += HoldingsRecord("9" + n.substr(1), n) + BibRecord(n, "0028-0836", "Nature " + n);
  }
  ConvertHarness h;
  WriteBytes(h.Path("in.mrc"), input);
  WriteBytes(h.Path("out.txt"), kLastMonthsOutput);
  WriteBytes(h.Path("run.log"), kLastMonthsLog);
  const auto limit = [] {
    // No file grows past this, as on a full disk; the write fails instead
    // of ending the process.
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit room{64 * 1024, 64 * 1024};
    if (::setrlimit(RLIMIT_FSIZE, &room) != 0) ::_exit(4);
  };
  const std::vector<std::string> said = InChild(h, limit, [&] {
    h.ConvertPaths(1, h.Path("in.mrc").c_str(), h.Path("out.txt").c_str(), h.Path("run.log").c_str(), "0");
  });
  const std::string message = "Error 1 : Cannot write output file \"" + h.Path("out.txt") + "\"\r\n";
  ASSERT_GE(said.size(), 3u);
  EXPECT_NE(std::find(said.begin(), said.end(), message), said.end());
  EXPECT_EQ(said.end()[-2].rfind("Conversion interrupted", 0), 0u);
  EXPECT_EQ(h.Output(), kLastMonthsOutput);
  EXPECT_EQ(h.Log(), kLastMonthsLog);
  EXPECT_TRUE(PartFiles(h.engine).empty());
}

// A folder the run may not write in, or an output file it may not write, is
// refused before anything is written.
TEST(Targets, WhatMayNotBeWrittenIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* what;
    mode_t folderMode;
    mode_t fileMode;
  } cases[] = {{"a read-only folder", 0555, 0644}, {"a read-only output file", 0755, 0444}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConvertHarness h;
    WriteBytes(h.Path("in.mrc"), kHoldings + kBib);
    const std::string folder = h.Path("kept");
    fs::create_directory(folder);
    const std::string out = folder + "/out.txt";
    WriteBytes(out, kLastMonthsOutput);
    ASSERT_EQ(::chmod(out.c_str(), c.fileMode), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
    const std::string log = h.Path("run.log");
    const std::vector<std::string> said = InChild(
        h, DropFileOverrides, [&] { h.ConvertPaths(1, h.Path("in.mrc").c_str(), out.c_str(), log.c_str(), "0"); });
    ::chmod(folder.c_str(), 0755);
    std::vector<std::string> expected = DefaultSetupMessages();
    expected.push_back("Error 1 : Cannot create output file\r\n");
    EXPECT_EQ(said, expected);
    EXPECT_EQ(ReadBytes(out), kLastMonthsOutput);
    EXPECT_EQ(ModeOf(out), c.fileMode);
    EXPECT_FALSE(h.engine.exists("run.log"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    EXPECT_TRUE(PartFiles(h.engine).empty());
  }
}
