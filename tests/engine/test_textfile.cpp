// The file helpers behave as text-mode files: these cases pin the bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "messages.h"
#include "numbers.h"
#include "run.h"
#include "scratch_folder.h"
#include "state.h"
#include "textfile.h"

namespace fs = std::filesystem;
using namespace zeb;

namespace {

// One folder for the program's files, removed when the program ends.
fs::path TempFile(const std::string& name) {
  // Built on the first call and shared by every test after it, so a name used again, such as
  // "read.txt", is the same path and each case overwrites the file the case before it left.
  static const ScratchFolder folder;
  return folder / name;
}

// Opens the file for reading with mode 0 and collects its text in pieces of `chunk` bytes until
// ReadUpTo answers zero or less. EXPECT_EQ is used here because gtest's ASSERT macros can only
// stand in functions that return void.
std::string ReadAllText(const fs::path& p, int32_t chunk) {
  TextFile* f = nullptr;
  EXPECT_EQ(OpenTextFile(p.string().c_str(), 0, &f), 0);
  std::string all;
  // The buffer is exactly `chunk` bytes, so ReadUpTo is never asked for more than it can hold.
  // `chunk` must be positive.
  std::string buf(static_cast<size_t>(chunk), '\0');
  // Only the `got` bytes are appended, because after a short read the rest of the buffer still
  // holds bytes from an earlier, longer one.
  for (int32_t got; (got = ReadUpTo(f, chunk, buf.data())) > 0;) all.append(buf, 0, static_cast<size_t>(got));
  CloseFile(f);
  return all;
}

}  // namespace

// Expected reads: a CR LF pair becomes LF, and a CR with no LF after it stays. In "a\r\r\nb" only
// the second CR pairs, which gives "a\r\nb". Ctrl-Z ends the text even when bytes follow it, and a
// CR just before Ctrl-Z stays because no LF follows it. All other control and high bytes pass
// through unchanged.
TEST(TextFile, ReadingTranslatesLineEndsAndStopsAtCtrlZ) {
  struct Case {
    const char* name;
    std::string raw;
    std::string text;
  } cases[] = {
      {"crlf pairs", "a\r\nb\r\n", "a\nb\n"},
      {"lone cr stays", "a\rb\r", "a\rb\r"},
      {"cr cr lf", "a\r\r\nb", "a\r\nb"},
      {"ctrl-z ends", std::string("ab\x1a" "cd", 5), "ab"},
      {"cr before ctrl-z", std::string("ab\r\x1a" "cd", 6), "ab\r"},
      {"binary kept", std::string("\x00\x1f\x1e\x1d\xff", 5), std::string("\x00\x1f\x1e\x1d\xff", 5)},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    fs::path p = TempFile("read.txt");
    WriteBytes(p, c.raw);
    // Small chunks split CR LF pairs across reads; the result must not change.
    for (int32_t chunk : {1, 2, 3, 4096}) EXPECT_EQ(ReadAllText(p, chunk), c.text) << c.name << " chunk " << chunk;
  }
}

TEST(TextFile, CrLfPairAcrossTheInternalBuffer) {
  // A pair that straddles the reader's own buffer boundary still reads as one LF.
  std::string raw(262143, 'x');
  raw += "\r\nend";
  fs::path p = TempFile("big.txt");
  WriteBytes(p, raw);
  std::string expected(262143, 'x');
  expected += "\nend";
  // Pieces of 100000 bytes line up with neither the pair nor the reader's own refills, so a refill
  // in the middle of a caller's piece is also covered.
  EXPECT_EQ(ReadAllText(p, 100000), expected);
}

// Counts the moves it is told of, and checks that the view it holds is
// still whole when it is told.
struct MoveCounter final : BufferWatcher {
  // Compares the held view with an all-'m' string of the same length. If the view pointed at bytes
  // that had already been moved or reused, the comparison would most likely fail.
  void BeforeBufferMoves() noexcept override {
    ++moves;
    // Once any call has seen a damaged view, `whole` stays false for the rest of the test.
    whole = whole && held == std::string(held.size(), 'm');
  }
  int moves = 0;
  // Points into the file's own buffer, as PeekPlain returns it. An empty view always counts as
  // whole.
  std::string_view held;
  bool whole = true;
};

TEST(TextFile, PeekPlainShowsUntranslatedCharactersInPlace) {
  fs::path p = TempFile("peek.txt");
  // The 18 bytes are "12345abc", a CR LF pair, "def", a Ctrl-Z and "ghi".
  WriteBytes(p, std::string("12345abc\r\ndef\x1aghi", 18));
  TextFile* f = nullptr;
  ASSERT_EQ(OpenTextFile(p.string().c_str(), 0, &f), 0);
  EXPECT_EQ(PeekPlain(f, 5), "12345");
  EXPECT_EQ(PeekPlain(f, 5), "12345");  // looking reads nothing
  PassChars(f, 5);
  // The peek stops before the CR, because a pair has to be translated and so cannot be shown in
  // place.
  EXPECT_EQ(PeekPlain(f, 10), "abc");  // up to the CR
  PassChars(f, 3);
  EXPECT_EQ(PeekPlain(f, 10), "");
  char c[4];
  // ReadBlock answers 1 once all four characters have arrived, and the pair counts as a single
  // character.
  EXPECT_EQ(ReadBlock(f, 4, c), 1);  // the pair, read as LF, then "def"
  EXPECT_EQ(std::string(c, 4), "\ndef");
  EXPECT_EQ(PeekPlain(f, 10), "");  // nothing from the Ctrl-Z on
  // After the Ctrl-Z a read of even one character gets nothing and answers 0.
  EXPECT_EQ(ReadBlock(f, 1, c), 0);
  CloseFile(f);

  // The watcher is told before characters handed out move, and at the close.
  WriteBytes(p, std::string(600000, 'm'));
  ASSERT_EQ(OpenTextFile(p.string().c_str(), 0, &f), 0);
  MoveCounter watcher;
  WatchBuffer(f, &watcher);
  watcher.held = PeekPlain(f, 100);
  EXPECT_EQ(watcher.held, std::string(100, 'm'));
  size_t passed = 0;
  // Peeks and passes up to 5000 characters at a time and stops at the first move that is reported.
  while (watcher.moves == 0 && passed < 600000) {
    const std::string_view next = PeekPlain(f, 5000);
    // An empty peek stops the test, so the loop cannot spin forever without advancing.
    ASSERT_FALSE(next.empty());
    PassChars(f, next.size());
    passed += next.size();
  }
  EXPECT_EQ(watcher.moves, 1);
  EXPECT_LT(passed, size_t{600000});  // it moved before the file was through
  // Emptied before the close, so the second report checks an empty view and cannot flag bytes that
  // were released on purpose.
  watcher.held = {};
  CloseFile(f);
  // Closing the file counts as a second move.
  EXPECT_EQ(watcher.moves, 2);
  EXPECT_TRUE(watcher.whole);
}

TEST(TextFile, WritingTurnsEveryLineFeedIntoCrLf) {
  fs::path p = TempFile("write.txt");
  TextFile* f = nullptr;
  ASSERT_EQ(OpenTextFile(p.string().c_str(), 1, &f), 0);
  // Each LF gets a CR in front of it, even one that already follows a CR: "b\r\n" is written as
  // "b\r\r\n". Writes answer 1 on success, while OpenTextFile answers 0 on success.
  EXPECT_EQ(WriteText(f, "a\nb\r\n\n"), 1);
  std::string big(300000, 'y');
  big += '\n';
  EXPECT_EQ(WriteText(f, big), 1);
  EXPECT_EQ(CloseFile(f), 1);
  EXPECT_EQ(ReadBytes(p), "a\r\nb\r\r\n\r\n" + std::string(300000, 'y') + "\r\n");
}

TEST(TextFile, UntranslatedBytesAreWrittenAsTheyAre) {
  fs::path p = TempFile("as_is.txt");
  TextFile* f = nullptr;
  ASSERT_EQ(OpenTextFile(p.string().c_str(), 1, &f), 0);
  EXPECT_EQ(WriteText(f, "a\n"), 1);
  // These bytes reach the file exactly as given, with no CR added before either LF.
  EXPECT_EQ(WriteUntranslated(f, "\t\r\n\n"), 1);
  // More than the file's buffer takes at once, after what it already holds.
  std::string big(600000, 'z');
  // A lone LF in the middle of the large block must also stay a lone LF.
  big[300000] = '\n';
  EXPECT_EQ(WriteUntranslated(f, big), 1);
  EXPECT_EQ(WriteText(f, "b\n"), 1);
  EXPECT_EQ(CloseFile(f), 1);
  EXPECT_EQ(ReadBytes(p), "a\r\n\t\r\n\n" + big + "b\r\n");
  // With no file the call answers 0.
  EXPECT_EQ(WriteUntranslated(nullptr, "x"), 0);
}

TEST(TextFile, ReadBlockNeedsTheWholeCount) {
  fs::path p = TempFile("short.txt");
  WriteBytes(p, "12345abc");
  TextFile* f = nullptr;
  ASSERT_EQ(OpenTextFile(p.string().c_str(), 0, &f), 0);
  char buf[8];
  // The file has 8 bytes. The first block of 5 is complete, so the call answers 1.
  EXPECT_EQ(ReadBlock(f, 5, buf), 1);
  EXPECT_EQ(std::string(buf, 5), "12345");
  // Only 3 bytes are left, so a block of 5 answers 0.
  EXPECT_EQ(ReadBlock(f, 5, buf), 0);
  CloseFile(f);
}

TEST(TextFile, OpenFailuresAnswerOne) {
  // Starts as a non-null value, so the check that follows shows that a failed open sets the
  // pointer to null.
  TextFile* f = reinterpret_cast<TextFile*>(1);
  // The folder "missing" does not exist, so the open for reading fails.
  EXPECT_EQ(OpenTextFile(TempFile("missing/none.txt").string().c_str(), 0, &f), 1);
  EXPECT_EQ(f, nullptr);
  fs::path dir = TempFile("a_directory");
  fs::create_directories(dir);
  // A directory cannot be opened as a file for writing.
  EXPECT_EQ(OpenTextFile(dir.string().c_str(), 1, &f), 1);
}

// Reads only the first n characters, the way atoi would, and keeps the low 16 bits. 40000 − 65536
// = −25536, 99999 − 131072 = −31073, and 65536 wraps to 0. With n = 3, "12345" gives 123. A count
// of 0 gives 0.
TEST(NumberFromChars, ReadsLikeAtoiWithinTheCountAndWrapsTo16Bits) {
  struct Case {
    const char* text;
    int n;
    int16_t value;
  } cases[] = {
      {"00245", 5, 245},  {"40000", 5, -25536}, {"  -12x", 6, -12}, {"+7", 2, 7},   {"abc", 3, 0},
      {"12345", 3, 123},  {"", 5, 0},           {"\t9", 2, 9},      {"-", 1, 0},    {"65536", 5, 0},
      {"99999", 5, -31073}, {"12", 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberFromChars(c.text, c.n), c.value) << c.text << " n=" << c.n;
}

// Reads the whole view the way atoi would and keeps the low 32 bits: 4294967297 = 2^32 + 1 gives
// 1, and 2147483648 gives INT32_MIN. Reading stops at an embedded NUL ("7\08" gives 7). A second
// sign, or a first byte above 0x7F, gives 0.
TEST(AtoiView, ReadsLikeAtoiOverTheWholeTextAndWrapsTo32Bits) {
  struct Case {
    std::string_view text;
    int32_t value;
  } cases[] = {
      {" \v\f\r\n\t+42 7", 42}, {"-0012", -12}, {"4294967297", 1}, {"2147483648", INT32_MIN},
      {"+-1", 0},                 {"", 0},       {std::string_view("7\08", 3), 7}, {"\xb3" "5", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(AtoiView(c.text), c.value) << c.text;
}

TEST(Messages, ComposeIsUnboundedAndTextsAreNotFormats) {
  // The 1000-character name shows that Compose cuts nothing to a fixed length.
  std::string name(1000, 'n');
  EXPECT_EQ(Compose("Using default holdings fields for type %s%s", name.c_str(), "\r\n"),
            "Using default holdings fields for type " + name + "\r\n");

  // Declared static so the lambda, which captures nothing, can still write to them.
  static std::string received;
  static intptr_t value = 0;
  RegisterCallback(42, [](const char* text, intptr_t user) -> int32_t {
    received = text;
    value = user;
    return 0;
  });
  // The percent signs and %s and %d must reach the callback as plain text and must not be
  // expanded.
  EmitMessage("100% done %s %d");
  EXPECT_EQ(received, "100% done %s %d");
  EXPECT_EQ(value, 42);
  // Unregisters the callback so later tests never call into this lambda.
  RegisterCallback(0, nullptr);
}

TEST(Messages, RecordProblemsAreCountedAndLogged) {
  fs::path p = TempFile("log.txt");
  Conversion r{RunSettings{}};
  ASSERT_EQ(OpenTextFile(p.string().c_str(), 1, &r.log), 0);
  std::string record(100, 'r');
  ReportRecordProblem(r, 3, record, RecordProblem::kNoIssnNoTitle);
  ReportRecordProblem(r, 4, "short", RecordProblem::kTitleOnly);
  ReportRecordProblem(r, 5, "", RecordProblem::kShortRecord);
  CloseFile(r.log);
  r.log = nullptr;
  // Each entry is a header line, the record cut to 80 characters, and a blank line, all ending in
  // CR LF. Problems 8 and 13 are errors that mark the record invalid, and 22 is a warning.
  EXPECT_EQ(ReadBytes(p), "Record 3 invalid : error 8\r\n" + std::string(80, 'r') +
                            "\r\n\r\nRecord 4 : warning 22\r\nshort\r\n\r\nRecord 5 invalid : error 13\r\n\r\n\r\n");
  // Records 3 and 5 count as errors and record 4 counts as a warning.
  EXPECT_EQ(r.errors, 2);
  EXPECT_EQ(r.warnings, 1);
  // Without a log only the counters move.
  ReportRecordProblem(r, 6, "x", RecordProblem::kIssnOnly);
  EXPECT_EQ(r.warnings, 2);
}
