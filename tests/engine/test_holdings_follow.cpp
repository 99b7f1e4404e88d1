// Formats whose holdings records follow their bibliographic record (the
// holdings-link flag 2): such a file converts to what the same records give
// in holdings-first order with flag 1, and a run with flag 1 tells when a
// file seems to be in the other order.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "convert_harness.h"
#include "record_builder.h"

using namespace zeb::test;

namespace {

const std::string kHint =
    "Holdings records seem to follow their bibliographic records: choose a format whose holdings follow them.\r\n";

struct Rec {
  bool bib;
  std::string bytes;
};

Rec B(const std::string& control, const std::string& issn, const std::string& title) {
  return {true, BibRecord(control, issn, title)};
}
// A bibliographic record with neither ISSN nor title: rejected.
Rec Rejected(const std::string& control) { return {true, BuildRecord({Control("001", control)})}; }
Rec H(const std::string& control, const std::string& link) { return {false, HoldingsRecord(control, link)}; }
// Neither 001 nor 004: a record of unknown kind.
Rec U(const std::string& note) { return {false, BuildRecord({Data("035", ' ', ' ', {{'a', note}})})}; }

std::string Join(const std::vector<Rec>& records) {
  std::string all;
  for (const Rec& r : records) all += r.bytes;
  return all;
}

// The same records with each bibliographic record's followers (up to the
// next bibliographic record) moved in front of it; what comes before the
// first bibliographic record stays where it is.
std::string HoldingsFirst(const std::vector<Rec>& records) {
  std::string all;
  const Rec* held = nullptr;
  for (const Rec& r : records) {
    if (r.bib) {
      if (held) all += held->bytes;
      held = &r;
    } else {
      all += r.bytes;
    }
  }
  if (held) all += held->bytes;
  return all;
}

// Record numbers differ between the two orders; everything else must not.
std::string WithoutRecordNumbers(const std::string& log) {
  return std::regex_replace(log, std::regex("Record [0-9]+ "), "Record # ");
}

struct Outcome {
  std::string output;
  std::string log;
  std::vector<std::string> messages;
};

Outcome Convert(int link, const std::string& input) {
  ConvertHarness h({{"holdings.dat", LinkFlagTable(link)}});
  EXPECT_EQ(h.Convert(input), 1);
  return {h.Output(), h.Log(), h.messages};
}

}  // namespace

TEST(HoldingsFollow, ConvertsAsTheSameRecordsHoldingsFirst) {
  struct Case {
    const char* name;
    std::vector<Rec> records;
  } cases[] = {
      {"several holdings each",
       {B("10001", "0028-0836", "Nature"), H("1", "10001"), H("2", "10001"), H("3", "10001"),
        B("10002", "0036-8075", "Science"), H("4", "10002"), B("10003", "1234-5679", "Cell"), H("5", "10003")}},
      {"no holdings", {B("10001", "0028-0836", "Nature"), B("10002", "", "Science"), B("10003", "0036-8075", "")}},
      {"records of unknown kind",
       {U("lead"), B("10001", "0028-0836", "Nature"), U("x1"), H("1", "10001"), B("10002", "0036-8075", "Science"),
        U("x2")}},
      {"a 004 of another record",
       {B("10001", "0028-0836", "Nature"), H("1", "20002"), H("2", "10001"), B("10002", "0036-8075", "Science"),
        H("3", "10002"), H("4", "10001")}},
      {"holdings before the first bibliographic record",
       {H("1", "10001"), H("2", "30003"), B("10001", "0028-0836", "Nature"), H("3", "10001")}},
      {"holdings at the end", {B("10001", "0028-0836", "Nature"), H("1", "10001"), H("2", "10001")}},
      {"a rejected bibliographic record",
       {B("10001", "0028-0836", "Nature"), Rejected("10002"), H("1", "10002"), H("2", "10002"),
        B("10003", "0036-8075", "Science"), H("3", "10003")}},
      {"only holdings", {H("1", "10001"), H("2", "10001")}},
      {"empty", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome follow = Convert(2, Join(c.records));
    const Outcome first = Convert(1, HoldingsFirst(c.records));
    EXPECT_EQ(follow.output, first.output);
    EXPECT_EQ(WithoutRecordNumbers(follow.log), WithoutRecordNumbers(first.log));
    // A holdings record after its own in the holdings-first file may earn
    // that run the hint; nothing else may differ.
    std::vector<std::string> firstMessages = first.messages;
    std::erase(firstMessages, kHint);
    EXPECT_EQ(follow.messages, firstMessages);
  }
}

TEST(HoldingsFollow, WritesEachGroupWhenTheNextBibliographicRecordArrives) {
  // Order and content by hand, so that the comparison above cannot pass by
  // both orders going wrong the same way.
  const std::vector<Rec> records{B("10001", "0028-0836", "Nature"), H("1", "10001"), B("10002", "0036-8075", "Science"),
                                 H("2", "10002"), H("3", "10002")};
  const Outcome run = Convert(2, Join(records));
  const std::string holdings(kHoldingsColumn);
  EXPECT_EQ(run.output, "0028-0836\tNature \t" + holdings + "\r\n\r\n0036-8075\tScience \t" + holdings + holdings +
                            "\r\n\r\n");
  EXPECT_EQ(run.messages, RunMessages({}, true, 5, 2, 0, 0));
}

TEST(HoldingsFollow, AHaltLeavesTheGroupInProgressUnwritten) {
  const std::string complete = Join({B("10001", "0028-0836", "Nature"), H("1", "10001")});
  const std::string held = Join({B("10002", "0036-8075", "Science"), H("2", "10002")});
  const std::string firstLine = "0028-0836\tNature \t" + std::string(kHoldingsColumn) + "\r\n\r\n";

  // A record cut short: the held group may have had more; nothing of it is
  // written and its records are dropped as at any halt.
  const std::string cut = HoldingsRecord("3", "10002").substr(0, 40);
  Outcome run = Convert(2, complete + held + cut);
  EXPECT_EQ(run.output, firstLine);
  EXPECT_EQ(run.messages, RunMessages({}, false, 4, 1, 1, 0));
  EXPECT_EQ(WithoutRecordNumbers(run.log),
            WithoutRecordNumbers(LogReport(0, 13, "") + OnDisk(EndMessage(false, 4, 1) + CountsMessage(1, 0))));

  // A length that cannot be read ends the reading: the held group is not
  // known to be complete, so its records are reported as still pending.
  run = Convert(2, complete + held + "0a714");
  EXPECT_EQ(run.output, firstLine);
  ASSERT_EQ(run.messages.size(), 6u);
  EXPECT_EQ(run.messages[4], EndMessage(false, 4, 1));
  EXPECT_EQ(run.messages[5], CountsMessage(3, 0));
  const std::string bib2 = BibRecord("10002", "0036-8075", "Science");
  const std::string h2 = HoldingsRecord("2", "10002");
  EXPECT_NE(run.log.find(LogReport(3, 1, bib2.substr(0, 80))), std::string::npos) << run.log;
  EXPECT_NE(run.log.find(LogReport(4, 1, h2.substr(0, 80))), std::string::npos) << run.log;

  // A length of zeros ends the input as its end does: the group is complete.
  run = Convert(2, complete + held + "00000");
  EXPECT_EQ(run.output, firstLine + "0036-8075\tScience \t" + std::string(kHoldingsColumn) + "\r\n\r\n");
  EXPECT_EQ(run.messages, RunMessages({}, true, 4, 2, 0, 0));
}

TEST(HoldingsFollow, AFlagOneRunHintsOnceAtHoldingsAfterTheirOwnRecord) {
  struct Case {
    const char* name;
    int link;
    std::vector<Rec> records;
    bool hint;
  } cases[] = {
      {"following, flag 1", 1,
       {B("10001", "0028-0836", "Nature"), H("1", "10001"), H("2", "10001"), B("10002", "0036-8075", "Science"),
        H("3", "10002"), B("10003", "1234-5679", "Cell")},
       true},
      {"following, flag 2", 2,
       {B("10001", "0028-0836", "Nature"), H("1", "10001"), B("10002", "0036-8075", "Science")},
       false},
      {"preceding with a stray 004", 1,
       {H("1", "10001"), B("10001", "0028-0836", "Nature"), H("2", "77777"), H("3", "10002"),
        B("10002", "0036-8075", "Science")},
       false},
      {"following at the end only (code 1, not 6)", 1, {B("10001", "0028-0836", "Nature"), H("1", "10001")}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = Convert(c.link, Join(c.records));
    int hints = 0;
    for (const std::string& m : run.messages) hints += m == kHint;
    EXPECT_EQ(hints, c.hint ? 1 : 0);
    if (c.hint) {
      // Just before the two closing messages, and never in the log.
      ASSERT_GE(run.messages.size(), 3u);
      EXPECT_EQ(run.messages[run.messages.size() - 3], kHint);
      EXPECT_EQ(run.log.find("Holdings records seem"), std::string::npos);
    }
  }
}
