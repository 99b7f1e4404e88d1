// A run asked to stop (ConvertOptions.cancel) stops at the next record,
// whatever it is reading: exchange records, records going on past damage,
// MARCXML, or a holdings file being indexed.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "convert_harness.h"
#include "record_builder.h"
#include "zebconv_terms.h"

namespace fs = std::filesystem;
using namespace zeb::test;

namespace {

const std::string kCancelled = "Conversion cancelled\r\n";
const std::string kNoneSkipped = "Damaged records skipped 0\r\n";

// Three groups; the second bibliographic record has no ISSN, which gives a
// warning while it is handled: the moment the tests ask the run to stop.
const std::string kH1 = HoldingsRecord("90001", "10001");
const std::string kB1 = BibRecord("10001", "0028-0836", "Nature");
const std::string kH2 = HoldingsRecord("90002", "10002");
const std::string kB2 = BibRecord("10002", "", "Revue");
const std::string kH3 = HoldingsRecord("90003", "10003");
const std::string kB3 = BibRecord("10003", "0031-9228", "Physics today");

struct Form {
  const char* name;
  std::string input;
  std::string holdings;  // empty: none in a file of their own
  uint32_t flags;
};

std::vector<Form> Forms() {
  return {
      {"exchange records", kH1 + kB1 + kH2 + kB2 + kH3 + kB3, "", 0},
      {"going on past damage", kH1 + kB1 + kH2 + kB2 + kH3 + kB3, "", ZEB_CONVERT_RECOVER},
      {"MARCXML",
       Collection(XmlRecord(kH1) + XmlRecord(kB1) + XmlRecord(kH2) + XmlRecord(kB2) + XmlRecord(kH3) +
                  XmlRecord(kB3)),
       "", 0},
  };
}

int32_t ConvertForm(ConvertHarness& h, const Form& form, const volatile int32_t* cancel) {
  ConvertHarness::Options options;
  options.flags = form.flags;
  options.cancel = cancel;
  return form.holdings.empty() ? h.Convert(form.input, options)
                               : h.ConvertWithHoldings(form.input, form.holdings, options);
}

}  // namespace

// Asked from another thread while the run writes, the stop ends the run
// at a record's edge: the output is what the whole run writes first, cut at
// a line's end, and the run says why it ended.
TEST(Cancel, AStopAskedDuringTheRunEndsItAtTheNextRecord) {
  // Enough groups that the output is handed to the disk long before the end.
  constexpr int kGroups = 15000;
  std::string iso;
  std::string xml;
  for (int i = 0; i < kGroups; ++i) {
    const std::string n = std::to_string(100000 + i);
    const std::string holdings = HoldingsRecord("9" + n, "1" + n);
    const std::string bib = BibRecord("1" + n, "0028-0836", "Nature " + n);
    iso += holdings + bib;
    xml += XmlRecord(holdings) + XmlRecord(bib);
  }
  const Form forms[] = {
      {"exchange records", iso, "", 0},
      {"going on past damage", iso, "", ZEB_CONVERT_RECOVER},
      {"MARCXML", Collection(xml), "", 0},
  };
  for (const Form& form : forms) {
    SCOPED_TRACE(form.name);
    ConvertHarness whole({{"holdings.dat", LinkFlagTable(1)}});
    ConvertForm(whole, form, nullptr);
    ASSERT_EQ(whole.messages.end()[form.flags & ZEB_CONVERT_RECOVER ? -3 : -2], EndMessage(true, 2 * kGroups, kGroups));

    ConvertHarness h({{"holdings.dat", LinkFlagTable(1)}});
    volatile int32_t cancel = 0;
    // The stop is asked once the run's output has reached the disk: well
    // inside the run, wherever the thread is given its turn.
    std::atomic<bool> done{false};
    std::thread asker([&] {
      while (!done.load()) {
        for (const auto& entry : fs::directory_iterator(h.engine.dir())) {
          std::error_code ec;
          if (entry.path().filename().string().rfind("out.txt", 0) == 0 && entry.file_size(ec) > 0 && !ec) {
            __atomic_store_n(&cancel, 1, __ATOMIC_RELAXED);
            return;
          }
        }
        std::this_thread::yield();
      }
    });
    ConvertForm(h, form, &cancel);
    done = true;
    asker.join();
    const bool recover = form.flags & ZEB_CONVERT_RECOVER;
    ASSERT_EQ(h.messages.size(), whole.messages.size() + 1);
    EXPECT_EQ(h.messages.end()[recover ? -4 : -3], kCancelled);
    const std::string ended = h.messages.end()[recover ? -3 : -2];
    ASSERT_EQ(ended.rfind("Conversion interrupted", 0), 0u) << ended;
    EXPECT_EQ(h.messages.back(), CountsMessage(0, 0));
    const std::string out = h.Output();
    EXPECT_GT(out.size(), 0u);
    EXPECT_LT(out.size(), whole.Output().size());
    EXPECT_EQ(out, whole.Output().substr(0, out.size()));
    EXPECT_EQ(out.substr(out.size() - 4), "\r\n\r\n");
    const long groups = static_cast<long>(DiskLines(out).size() / 2);
    // The holdings record of the next group may have been read already.
    EXPECT_TRUE(ended == EndMessage(false, 2 * groups, groups) || ended == EndMessage(false, 2 * groups + 1, groups))
        << ended;
    EXPECT_EQ(h.Log(), OnDisk("Conversion cancelled\n") + OnDisk(ended + (recover ? kNoneSkipped : "")) +
                           OnDisk(CountsMessage(0, 0)));
  }
}

// A stop asked before the first record is read ends the run there, also
// while a holdings file of its own is indexed before any bibliographic record.
TEST(Cancel, AStopAskedBeforeTheFirstRecordReadsNone) {
  std::vector<Form> forms = Forms();
  forms.push_back({"a holdings file being indexed", kB1 + kB2 + kB3, kH1 + kH2 + kH3, 0});
  for (const Form& form : forms) {
    SCOPED_TRACE(form.name);
    ConvertHarness h({{"holdings.dat", LinkFlagTable(1)}});
    volatile int32_t cancel = 0;
    h.onMessage = [&](const std::string& text) {
      if (text == UnderwayMessage()) cancel = 7;
    };
    EXPECT_EQ(ConvertForm(h, form, &cancel), 1);
    std::vector<std::string> said = RunMessages({kCancelled}, false, 0, 0, 0, 0);
    std::string logged = "Conversion cancelled\n" + EndMessage(false, 0, 0);
    if (form.flags & ZEB_CONVERT_RECOVER) {
      said.insert(said.end() - 1, kNoneSkipped);
      logged += kNoneSkipped;
    }
    EXPECT_EQ(h.messages, said);
    EXPECT_EQ(h.Output(), "");
    EXPECT_EQ(h.Log(), OnDisk(logged + CountsMessage(0, 0)));
  }
}

// The stop request is a field of the fourth version: a caller of the third
// does not fill it, and whatever lies there is not read.
TEST(Cancel, ACallerOfTheThirdVersionIsNeverTakenToAskForAStop) {
  ConvertHarness h;
  WriteBytes(h.Path("in.mrc"), kH1 + kB1);
  const std::string in = h.Path("in.mrc"), out = h.Path("out.txt");
  const volatile int32_t asked = 1;
  ConvertOptions options = zeb::ConvertRequest(1, in.c_str(), out.c_str(), nullptr, nullptr);
  options.cancel = &asked;  // what an older caller's memory happens to hold there
  options.size = static_cast<uint32_t>(offsetof(ConvertOptions, cancel));
  EXPECT_EQ(h.engine.ConvertEx(&options), 1);
  EXPECT_EQ(h.messages, RunMessages({}, true, 2, 1, 0, 0));
}
