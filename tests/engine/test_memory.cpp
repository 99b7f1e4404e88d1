// A shortage of memory, met through the exports of a loaded engine: a run
// halts with its message and closes what it opened, and no export lets an
// exception out.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "batch_scratch.h"
#include "convert_harness.h"
#include "failing_allocator.h"
#include "loaded_engine.h"
#include "record_builder.h"
#include "textfile.h"

using namespace zeb::test;

namespace {

const std::string kOutOfMemory = "\rOut of memory. Job halted\r";
constexpr std::size_t kInputBuffer = zeb::kFileBufferSize;

// Collects a run's messages, and starts the shortage when a given message
// arrives (so that loading and setting up go through) and ends it with the
// out-of-memory message (so that the end of the run is told in full).
struct Shortage {
  std::string startAfter;
  std::size_t atLeast = kSmallAllocation;
  std::vector<std::string> messages;

  static int32_t Receive(const char* text, intptr_t user) {
    auto* self = reinterpret_cast<Shortage*>(user);
    const std::string message = text;  // short: made before any shortage starts or after it ends
    if (message == kOutOfMemory) FailAllocations(false);
    self->messages.push_back(message);
    if (message == self->startAfter) FailAllocations(true, self->atLeast);
    return 0;
  }
};

int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// A holdings record of exactly `size` characters.
std::string HoldingsOfSize(size_t size) {
  std::string record = BuildRecord({Control("004", "1"), Data("866", ' ', ' ', {{'a', ""}})});
  return BuildRecord({Control("004", "1"), Data("866", ' ', ' ', {{'a', std::string(size - record.size(), 'v')}})});
}

}  // namespace

TEST(RunOutOfMemory, HaltsWithItsMessageAndEndsAsAnInterruptedRun) {
  const std::string lastSetup = DefaultSetupMessages().back();
  // A record with a CR LF inside is read into a buffer of its own.
  const std::string translated = BibRecord("1", "0028-0836", "Nature\r\nweekly");
  std::string moving;  // waiting records copied out before the buffer moves
  for (size_t n = 0; n < kInputBuffer / 1000 + 10; ++n) moving += HoldingsOfSize(1000);
  struct Case {
    const char* what;
    std::string input;
    std::string startAfter;
    std::size_t atLeast;
    std::vector<std::string> middle;  // after the setup messages, before the end
    long processed;
  } cases[] = {
      {"no memory for the run", translated, lastSetup, kSmallAllocation, {kOutOfMemory}, -1},
      {"no memory for the input file's buffer", translated, lastSetup, kInputBuffer, {kOutOfMemory}, 0},
      {"no memory for a record read apart", translated, UnderwayMessage(), kSmallAllocation,
       {UnderwayMessage(), kOutOfMemory}, 0},
      {"no memory to copy waiting records", moving, UnderwayMessage(), kSmallAllocation,
       {UnderwayMessage(), kOutOfMemory}, static_cast<long>(kInputBuffer / 1000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoadedEngine engine;
    Shortage shortage{c.startAfter, c.atLeast, {}};
    shortage.messages.reserve(16);
    engine.OutputToScreen(reinterpret_cast<intptr_t>(&shortage), Shortage::Receive);
    WriteBytes(engine.dir() + "in.mrc", c.input);
    const int descriptors = OpenDescriptors();

    EXPECT_EQ(engine.Convert(1, (engine.dir() + "in.mrc").c_str(), (engine.dir() + "out.txt").c_str(),
                             (engine.dir() + "run.log").c_str(), "0"),
              1);
    FailAllocations(false);
    EXPECT_EQ(OpenDescriptors(), descriptors);  // nothing left open
    std::vector<std::string> expected = DefaultSetupMessages();
    expected.insert(expected.end(), c.middle.begin(), c.middle.end());
    if (c.processed >= 0) {
      expected.push_back(EndMessage(false, c.processed, 0));
      expected.push_back(CountsMessage(0, 0));
    }
    EXPECT_EQ(shortage.messages, expected);
  }
}

TEST(ExportsOutOfMemory, AnswerTheirFailureAndLetNothingOut) {
  ScratchFolder scratch;
  const std::string registry = (scratch / "hklm.reg").string();
  WriteBytes(registry, batchtest::PerlRegistry({{"Path", "/usr"}}));
  batchtest::ScopedEnv registryFile("ZEBRINET_REGISTRY", registry.c_str());
  batchtest::QuietLaunch quiet;
  LoadedEngine engine;
  const std::string holdings = engine.files("holdings.dat");
  FormatEntry rows[ZEB_MAX_FORMATS] = {};
  MessageFieldSpec specs[ZEB_MAX_FORMATS * ZEB_SPEC_SLOTS] = {};
  ASSERT_EQ(engine.GetKnownTypes(rows), 2);
  ASSERT_EQ(engine.GetMessageDetails(specs), 2);

  // The test's own texts are made before allocations start failing.
  const std::string folder = engine.dir();
  const std::string input = folder + "in.txt";
  FailAllocations(true);
  const int32_t saved = engine.SaveFormat(2, &rows[1], &specs[ZEB_SPEC_SLOTS]);
  const int32_t generated = engine.GenerateTORVAFiles(input.c_str(), folder.c_str(), "", "", "", "", nullptr);
  FailAllocations(false);

  EXPECT_EQ(saved, 0);
  EXPECT_EQ(engine.files("holdings.dat"), holdings);
  EXPECT_EQ(engine.GetNextIndex(), 2);
  EXPECT_EQ(generated, 119);
  EXPECT_FALSE(engine.exists("hdm.bat"));
}
