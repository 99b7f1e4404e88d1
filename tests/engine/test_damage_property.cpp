// Every intact record survives damage around it: files of serial records,
// some damaged at random (terminator gone, length off by a few, cut short,
// a Ctrl-Z inside, directory bytes overwritten) and random bytes, line
// ends, NUL padding or a Ctrl-Z between others, converted going on past
// damage. What is checked knows only which records were left intact (see
// damage_property.h), never how the reader finds them; a failure names the
// seed that makes its file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "convert_harness.h"
#include "damage_property.h"

using namespace zeb::test;

namespace {

// The seeds the suite runs, each a file of up to kMostRecords records;
// ZEB_DAMAGE_SEEDS asks for another number of them (a longer search).
constexpr uint32_t kFirstSeed = 20261218;
constexpr uint32_t kSeeds = 300;
constexpr size_t kMostRecords = 60;

uint32_t SeedCount() {
  const char* asked = std::getenv("ZEB_DAMAGE_SEEDS");
  const long n = asked ? std::strtol(asked, nullptr, 10) : 0;
  return n > 0 ? static_cast<uint32_t>(n) : kSeeds;
}

GeneratedFile FileOfSeed(uint32_t seed) {
  std::mt19937 random(seed);
  return GenerateDamagedFile([&](uint32_t count) { return static_cast<uint32_t>(random() % count); }, kMostRecords);
}

}  // namespace

TEST(DamageProperty, EveryIntactRecordSurvivesAndEveryDamagedOneIsReportedOnce) {
  const uint32_t seeds = SeedCount();
  size_t damagedFiles = 0;
  ConvertHarness h;
  for (uint32_t seed = kFirstSeed; seed < kFirstSeed + seeds; ++seed) {
    const GeneratedFile file = FileOfSeed(seed);
    damagedFiles += file.Damaged();
    h.messages.clear();
    h.Convert(file.bytes, {.flags = ZEB_CONVERT_RECOVER});
    ASSERT_FALSE(h.messages.empty()) << "seed " << seed;
    const std::string log = h.Log();
    const std::string broken = CheckDamagedRun(file, h.Output(), log, h.messages.back());
    ASSERT_EQ(broken, "") << "seed " << seed << "\nlog:\n" << log;
  }
  // The seeds make damaged files and sound ones.
  EXPECT_GT(damagedFiles, seeds / 2);
  EXPECT_LT(damagedFiles, seeds);
}
