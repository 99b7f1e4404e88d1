// The pending table and the data store: limits, joining, halts and their
// messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extract.h"
#include "failing_allocator.h"
#include "record_env.h"
#include "state.h"
#include "store.h"

using namespace zeb;
using namespace zeb::test;

namespace {

// Reads a buffer's entries in order through Count and Entry; buffers are numbered 1 to 3.
std::vector<std::string> Texts(int buffer) {
  std::vector<std::string> texts;
  for (int i = 0; i < TestRun().store.Count(buffer); ++i) texts.emplace_back(TestRun().store.Entry(buffer, i));
  return texts;
}

// Buffers are numbered from 1, but the message numbers them from 0: buffer 1 is "buffer 0". Only 1
// to 3 are valid here.
const char* FullMessage(int buffer) {
  static const char* const texts[] = {"\rOut of storage space in buffer 0. Job halted\r",
                                      "\rOut of storage space in buffer 1. Job halted\r",
                                      "\rOut of storage space in buffer 2. Job halted\r"};
  return texts[buffer - 1];
}

}  // namespace

TEST(PendingTable, RowsFillInOrderAndReleaseClearsThem) {
  ResetRecordEnv();
  // Add answers the row it filled, so rows fill from 0 in order.
  EXPECT_EQ(Add("first"), 0);
  EXPECT_EQ(Add(std::string(100, 'x')), 1);
  PendingRecord& r = TestRun().pending.rows[1];
  r.recordNumber = 9;
  r.linkNumber = -1;
  r.kind = RecordKind::kBibliographic;
  // Release resets every field of the row and leaves the other rows alone.
  TestRun().pending.Release(1);
  EXPECT_EQ(r.recordNumber, 0);
  EXPECT_TRUE(r.text.empty());
  EXPECT_EQ(r.linkNumber, 0);
  EXPECT_EQ(r.kind, RecordKind::kOther);
  EXPECT_EQ(TestRun().pending.rows[0].text, "first");
  EXPECT_EQ(TestRun().pending.count, 2);  // the count is the caller's to change
  TestRun().pending.Release(-1);                  // outside the table: nothing happens
  TestRun().pending.Release(kPendingRows);
}

TEST(PendingTable, ARecordFindingNoRowHaltsTheRun) {
  ResetRecordEnv();
  // Every row can be filled without a halt or a message.
  for (int i = 0; i < kPendingRows; ++i) ASSERT_EQ(Add(std::to_string(i)), i);
  EXPECT_EQ(TestRun().halt.code, HaltCode::kNone);
  EXPECT_TRUE(Messages().empty());
  // One record past the last row gets -1, halts the run with one message, and leaves the full
  // table as it was.
  EXPECT_EQ(Add("one too many"), -1);
  EXPECT_EQ(TestRun().halt.code, HaltCode::kStoreFull);
  EXPECT_EQ(Messages(), std::vector<std::string>{"\rOut of storage space for pending records. Job halted\r"});
  EXPECT_EQ(TestRun().pending.count, kPendingRows);
  EXPECT_EQ(TestRun().pending.rows[kPendingRows - 1].text, std::to_string(kPendingRows - 1));
  // Clear sets the count back to 0 and empties the rows' texts.
  TestRun().pending.Clear();
  EXPECT_EQ(TestRun().pending.count, 0);
  EXPECT_TRUE(TestRun().pending.rows[0].text.empty());
}

TEST(DataStore, EachBufferHolds600TextsThenHaltsWithItsNumberFromZero) {
  for (int buffer = 1; buffer <= 3; ++buffer) {
    ResetRecordEnv();
    // Holdings pieces this long never join, so each one is an entry.
    const std::string piece(200, 'h');
    // Buffers 1 and 2 take short texts ending in a tab; buffer 3 takes pieces of more than 200
    // characters.
    auto text = [&](int i) { return buffer == 3 ? piece + std::to_string(i) : std::to_string(i) + "\t"; };
    for (int i = 0; i < kStoreTexts; ++i) Store(text(i), buffer);
    EXPECT_EQ(TestRun().store.Count(buffer), kStoreTexts) << buffer;
    EXPECT_EQ(TestRun().halt.code, HaltCode::kNone) << buffer;
    // The first text past the limit halts the run and gives the message; the second is dropped
    // without another message, and the entries already stored are kept.
    Store(text(600), buffer);
    Store(text(601), buffer);
    EXPECT_EQ(TestRun().halt.code, HaltCode::kStoreFull) << buffer;
    EXPECT_EQ(Messages(), std::vector<std::string>{FullMessage(buffer)}) << buffer;
    EXPECT_EQ(TestRun().store.Count(buffer), kStoreTexts) << buffer;
    EXPECT_EQ(TestRun().store.Entry(buffer, kStoreTexts - 1), text(599)) << buffer;
  }
}

TEST(DataStore, TheFullNoticeIsGivenOncePerRun) {
  ResetRecordEnv();
  for (int i = 0; i <= kStoreTexts; ++i) Store("x\t", 1);
  TestRun().halt.code = HaltCode::kNone;  // as if the run went on: a second full buffer is not told again
  // One text and then enough to overflow buffer 2, with the halt cleared; the count of one message
  // shows the notice was not given again.
  Store("x", 2);
  for (int i = 0; i <= kStoreTexts; ++i) Store("t ", 2);
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_EQ(TestRun().halt.code, HaltCode::kStoreFull);

  // The next run starts with its notice cleared and tells it again.
  NewRun();
  for (int i = 0; i <= kStoreTexts; ++i) Store("x\t", 1);
  EXPECT_EQ(Messages(), (std::vector<std::string>{FullMessage(1), FullMessage(1)}));
}

TEST(DataStore, HoldingsPiecesJoinUpTo254Characters) {
  struct Case {
    const char* name;
    std::vector<size_t> pieces;
    std::vector<size_t> entries;
  } cases[] = {
      {"100 and 154 join", {100, 154}, {254}},
      {"100 and 155 stay apart", {100, 155}, {100, 155}},
      {"many small ones join while they fit", {100, 100, 54, 1, 300, 2}, {254, 1, 300, 2}},
      {"a long piece stands alone", {300, 1}, {300, 1}},
  };
  for (const Case& c : cases) {
    ResetRecordEnv();
    std::string all;
    for (size_t i = 0; i < c.pieces.size(); ++i) {
      // Each piece gets its own letter, so the joined text also checks the order.
      std::string piece(c.pieces[i], static_cast<char>('a' + i));
      all += piece;
      Store(piece, 3);
    }
    std::vector<size_t> sizes;
    std::string joined;
    for (const std::string& t : Texts(3)) {
      sizes.push_back(t.size());
      joined += t;
    }
    EXPECT_EQ(sizes, c.entries) << c.name;
    EXPECT_EQ(joined, all) << c.name;  // joining never changes what is written
  }
}

TEST(DataStore, IssnAndTitleTextsNeverJoin) {
  ResetRecordEnv();
  Store("a\t", 1);
  Store("b\t", 1);
  // StorePiece adds the separator to the text, so "Nature" is stored as "Nature ".
  StorePiece(TestRun().store, TestRun().halt, "Nature", " ", 2);
  StorePiece(TestRun().store, TestRun().halt, "weekly", " ", 2);
  EXPECT_EQ(Texts(1), (std::vector<std::string>{"a\t", "b\t"}));
  EXPECT_EQ(Texts(2), (std::vector<std::string>{"Nature ", "weekly "}));
}

TEST(DataStore, TextsAreDroppedAfterAHaltOrWithoutABuffer) {
  // After any halt code, texts to every buffer are dropped silently.
  for (HaltCode halt : {HaltCode::kStoreFull, HaltCode::kOutOfMemory, HaltCode::kShortRecord}) {
    ResetRecordEnv();
    Store("kept\t", 1);
    TestRun().halt.code = halt;
    Store("late\t", 1);
    Store("late ", 3);
    EXPECT_EQ(Texts(1), std::vector<std::string>{"kept\t"});
    EXPECT_EQ(TestRun().store.Count(3), 0);
    EXPECT_TRUE(Messages().empty());
  }
  ResetRecordEnv();
  // Buffer numbers outside 1 to 3 are ignored without a halt, and Entry answers "" for a missing
  // buffer or entry.
  for (int buffer : {0, 4, 5, -1}) Store("nowhere", buffer);
  for (int buffer = 1; buffer <= 3; ++buffer) EXPECT_EQ(TestRun().store.Count(buffer), 0);
  EXPECT_EQ(TestRun().halt.code, HaltCode::kNone);
  EXPECT_EQ(TestRun().store.Entry(4, 0), "");
  EXPECT_EQ(TestRun().store.Entry(1, 0), "");
}

TEST(DataStore, NoMemoryWhileJoiningHaltsWithCode10) {
  ResetRecordEnv();
  // With all room given back, the first text gets room for itself alone, so
  // the join below must allocate.
  TestRun().store.ReleaseAll();
  Store(std::string(100, 'a'), 3);
  FailAllocations(true);
  // This piece is short enough to join with the 100-character one, so the join must allocate, and
  // that allocation fails.
  StorePiece(TestRun().store, TestRun().halt, std::string_view("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"),
             " ", 3);
  FailAllocations(false);
  EXPECT_EQ(TestRun().halt.code, HaltCode::kOutOfMemory);
  EXPECT_EQ(Messages(), std::vector<std::string>{"\rOut of memory. Job halted\r"});
  EXPECT_EQ(Texts(3), std::vector<std::string>{std::string(100, 'a')});  // the new piece is discarded
  // After the halt nothing more is stored in any buffer.
  Store("after", 1);
  EXPECT_EQ(TestRun().store.Count(1), 0);
}

TEST(DataStore, NoMemoryForAHoldingsRecordsTextsHaltsWithCode10) {
  ResetRecordEnv();
  TestRun().store.ReleaseAll();
  {
    PieceWriter<3> writer(TestRun().store, TestRun().halt);
    writer.Add(std::string(100, 'a'), " ");
    EXPECT_EQ(Texts(3), std::vector<std::string>{});  // handed to the buffer when the writer goes
    const std::string longer(300, 'b');  // needs more room than the first text got
    FailAllocations(true);
    // The failed allocation halts the run; the expected buffer keeps only the first piece with its
    // separator, and both this piece and "c" are lost.
    writer.Add(longer, " ");
    FailAllocations(false);
    writer.Add("c", " ");  // after the halt nothing more is stored
  }
  EXPECT_EQ(TestRun().halt.code, HaltCode::kOutOfMemory);
  EXPECT_EQ(Messages(), std::vector<std::string>{"\rOut of memory. Job halted\r"});
  EXPECT_EQ(Texts(3), std::vector<std::string>{std::string(100, 'a') + " "});
  // A writer made after a halt stores nothing.
  {
    PieceWriter<3> late(TestRun().store, TestRun().halt);
    late.Add("d", " ");
  }
  // The late writer adds nothing to the single entry.
  EXPECT_EQ(TestRun().store.Count(3), 1);
}

TEST(DataStore, OutputLinesAreWrittenWholeWhenNoMemoryIsLeftToAssembleThem) {
  ResetRecordEnv();
  OutputFile out("no_memory.txt");
  Store("1111-1111\t", 1);
  Store("2222-2222\t", 1);
  Store(std::string(100, 't') + " ", 2);
  // Longer than any line the writer keeps room for, so it must ask for more.
  const std::string holdings(70000, 'h');
  // A holdings text of 70000 characters, written with allocation failing.
  Store(holdings, 3);
  FailAllocations(true);
  // The expected output is one line for each buffer 1 text: the ISSN, then the title, a tab, the
  // holdings and a blank line. It is written in full with no halt or message.
  WriteOutputRecord(TestRun());
  FailAllocations(false);
  const std::string tail = std::string(100, 't') + " \t" + holdings + "\r\n\r\n";
  EXPECT_EQ(out.Close(), "1111-1111\t" + tail + "2222-2222\t" + tail);
  EXPECT_EQ(TestRun().halt.code, HaltCode::kNone);
  EXPECT_TRUE(Messages().empty());
}

TEST(DataStore, ClearEmptiesAllThreeBuffers) {
  ResetRecordEnv();
  Store("1234-5678\t", 1);
  Store(std::string(1000, 't'), 2);
  Store("v.1 ", 3);
  // Clear empties all three buffers, so the next holdings piece starts a new entry.
  TestRun().store.Clear();
  for (int buffer = 1; buffer <= 3; ++buffer) EXPECT_EQ(TestRun().store.Count(buffer), 0);
  Store("next ", 3);  // nothing left to join with
  EXPECT_EQ(Texts(3), std::vector<std::string>{"next "});
}
