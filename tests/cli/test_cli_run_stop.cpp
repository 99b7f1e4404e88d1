// A conversion that is stopped never leaves a cut-short file under the
// output's name: killed at any moment, the output and the log are last
// month's or the whole new ones; stopped with Ctrl-C (SIGINT, SIGTERM), it
// says so, exits with 130 and leaves them as they were. What is no plain
// file (a pipe, /dev/stdout) is still written directly. The Windows build's
// TerminateProcess and console Ctrl-C are not tried here.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cli_run.h"
#include "convert_harness.h"
#include "file_bytes.h"
#include "record_builder.h"

namespace {

namespace fs = std::filesystem;
using namespace zeb::test;

#ifndef _WIN32

const std::string kLastMonthsOutput = "0028-0836\tLast month \t\r\n\r\n";
const std::string kLastMonthsLog = "Conversion complete : records processed 1 records output 1\r\r\n";

// MARCXML of groups of one holdings record and its bibliographic record,
// at least `bytes` long.
std::string LargeXml(size_t bytes) {
  std::string records;
  for (int i = 0; records.size() < bytes; ++i) {
    const std::string n = std::to_string(10000000 + i);
    records += XmlRecord(HoldingsRecord("9" + n.substr(1), n)) +
               XmlRecord(BibRecord(n, "0028-0836", "Nature, volume " + n));
  }
  return Collection(records);
}

std::vector<std::string> PartFiles(const std::string& folder) {
  std::vector<std::string> parts;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().ends_with(".zebrinet-part")) parts.push_back(entry.path().filename());
  return parts;
}

uintmax_t SizeOf(const std::string& path) {
  std::error_code ec;
  const uintmax_t size = fs::file_size(path, ec);
  return ec ? 0 : size;
}

// zebrinet convert started as a process of its own in the work folder,
// which a test stops as it likes.
class Started {
 public:
  Started(const ProgramCopy& copy, const std::vector<std::string>& arguments) {
    const std::string program = copy.dir() + kProgramName;
    const std::string work = copy.work();
    const std::string err = work + "stderr.txt";
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    m_pid = ::fork();
    if (m_pid == 0) {
      const int in = ::open("/dev/null", O_RDONLY);
      const int errors = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || errors < 0 || ::dup2(in, 0) < 0 || ::dup2(errors, 1) < 0 || ::dup2(errors, 2) < 0 ||
          ::chdir(work.c_str()) != 0)
        ::_exit(127);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
  }
  // The exit status as a shell tells it: 128 + the signal's number when
  // one ended the program.
  int Wait() {
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  // Whether the program is still running.
  bool Running() {
    int status = 0;
    if (m_ended) return false;
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
      m_ended = true;
      m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return !m_ended;
  }
  int Stop(int signal) {
    if (Running()) ::kill(m_pid, signal);
    return m_ended ? m_status : Wait();
  }

 private:
  pid_t m_pid = -1;
  bool m_ended = false;
  int m_status = 0;
};

// Waits until the run's part file holds at least `bytes`, or the run ended.
void AwaitPart(Started& run, const std::string& part, uintmax_t bytes) {
  while (run.Running() && SizeOf(part) < bytes) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class Stopping : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(zebrinet.work() + "month.xml", LargeXml(m_size));
  }
  void PutLastMonths() const {
    WriteBytes(zebrinet.work() + "serials.txt", kLastMonthsOutput);
    WriteBytes(zebrinet.work() + "serials.log", kLastMonthsLog);
  }
  std::vector<std::string> Arguments() const {
    return {"convert", "month.xml", "serials.txt", "--log", "serials.log", "--format", "usmarc"};
  }

  ProgramCopy zebrinet;
  size_t m_size = 4 * 1000 * 1000;
};

class Killing : public Stopping {
 protected:
  Killing() { m_size = 50 * 1000 * 1000; }
};

// SIGKILL at ten moments spread over a run of 50 MB of MARCXML, from its
// start to its end: each time the output and the log are byte for byte last
// month's or the whole new ones, never a part. The next run removes what a
// killed one left, and says so.
TEST_F(Killing, AKilledRunLeavesLastMonthsFilesOrTheWholeNewOnes) {
  const std::string work = zebrinet.work();
  // The whole new files, from a run that is not stopped.
  const CliResult whole = zebrinet.Run(Arguments());
  ASSERT_EQ(whole.status, 0) << whole.err;
  const std::string newOutput = ReadBytes(work + "serials.txt");
  const std::string newLog = ReadBytes(work + "serials.log");
  ASSERT_GT(newOutput.size(), 1000000u);
  ASSERT_TRUE(PartFiles(work).empty());

  int sawOld = 0;
  int sawNew = 0;
  for (int moment = 0; moment < 10; ++moment) {
    SCOPED_TRACE(moment);
    PutLastMonths();
    Started run(zebrinet, Arguments());
    // From the very start (nothing written yet) to past the last piece of
    // the output reaching its part file.
    AwaitPart(run, work + "serials.txt.zebrinet-part", newOutput.size() * moment / 9);
    run.Stop(SIGKILL);
    const std::string output = ReadBytes(work + "serials.txt");
    const std::string log = ReadBytes(work + "serials.log");
    EXPECT_TRUE(output == kLastMonthsOutput || output == newOutput) << output.size();
    EXPECT_TRUE(log == kLastMonthsLog || log == newLog) << log.size();
    (output == kLastMonthsOutput ? sawOld : sawNew) += 1;
  }
  // Most moments fall inside the run.
  EXPECT_GE(sawOld, 5);

  PutLastMonths();
  const CliResult next = zebrinet.Run(Arguments());
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(ReadBytes(work + "serials.txt"), newOutput);
  if (sawNew < 10) {
    EXPECT_NE(next.err.find("left by a run that was stopped"), std::string::npos) << next.err;
  }
  EXPECT_TRUE(PartFiles(work).empty());
}

// Ctrl-C or a request to end stops the run at the next record: it says it
// was cancelled, exits with 130, and leaves the output and the log as they
// were, with no part file.
TEST_F(Stopping, CtrlCLeavesTheTargetsAsTheyWereAndExitsWith130) {
  const std::string work = zebrinet.work();
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    PutLastMonths();
    Started run(zebrinet, Arguments());
    // The part file is made once the run is underway, its stop request
    // armed: from then on the signal reaches it.
    while (run.Running() && !fs::exists(work + "serials.txt.zebrinet-part"))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(run.Running()) << "the run ended before it could be stopped";
    EXPECT_EQ(run.Stop(signal), 130);
    const std::string said = ReadBytes(work + "stderr.txt");
    EXPECT_NE(said.find("\nConversion cancelled\nConversion interrupted : "), std::string::npos) << said;
    EXPECT_EQ(ReadBytes(work + "serials.txt"), kLastMonthsOutput);
    EXPECT_EQ(ReadBytes(work + "serials.log"), kLastMonthsLog);
    EXPECT_TRUE(PartFiles(work).empty());
  }
}

// A pipe and /dev/stdout are written directly, as they were.
TEST_F(Stopping, APipeAndStandardOutputAreWrittenDirectly) {
  const std::string work = zebrinet.work();
  const CliResult toFile = zebrinet.Run(Arguments());
  ASSERT_EQ(toFile.status, 0) << toFile.err;
  const std::string expected = ReadBytes(work + "serials.txt");

  const CliResult toStdout = zebrinet.Run({"convert", "month.xml", "/dev/stdout", "--format", "usmarc"});
  EXPECT_EQ(toStdout.status, 0) << toStdout.err;
  EXPECT_EQ(toStdout.out, expected);

  const std::string fifo = work + "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string piped;
  std::thread reader([&] { piped = ReadBytes(fifo); });
  const CliResult toPipe = zebrinet.Run({"convert", "month.xml", "pipe", "--format", "usmarc"});
  reader.join();
  EXPECT_EQ(toPipe.status, 0) << toPipe.err;
  EXPECT_EQ(piped, expected);
  EXPECT_TRUE(PartFiles(work).empty());
}

#endif

}  // namespace
