// Classifying records by their 001 and 004 fields, reading link numbers, and
// never reading outside a record however its directory is broken.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "record.h"
#include "record_builder.h"
#include "record_env.h"
#include "state.h"
#include "store.h"

using namespace zeb;
using namespace zeb::test;

namespace {

// A copy of the record in a buffer of exactly its length, so that the
// sanitizer build catches any read past its end.
class ExactRecord {
 public:
  explicit ExactRecord(const std::string& bytes) : size_(bytes.size()), data_(new char[bytes.size()]) {
    bytes.copy(data_.get(), bytes.size());
  }
  std::string_view view() const { return {data_.get(), size_}; }

 private:
  size_t size_;
  std::unique_ptr<char[]> data_;
};

struct Analysed {
  int16_t kind;
  int32_t link;
};

// The kind (1 bibliographic) and link number a pending row gets.
Analysed Analyse(const std::string& record, int16_t holdingsLink) {
  ExactRecord exact(record);
  PendingRecord r;
  r.text = exact.view();
  r.linkNumber = 99;
  AnalyseRecord(r, 7, holdingsLink != 0);
  EXPECT_EQ(r.recordNumber, 7);
  return {static_cast<int16_t>(r.kind), r.linkNumber};
}

}  // namespace

TEST(LinkNumber, LettersSkippedAndAtMostFiveCharactersRead) {
  struct Case {
    std::string field;  // the field's characters, terminator included
    int16_t link;
  } cases[] = {
      {"ocm00012345\x1e", 12},
      {"12345678\x1e", 12345},
      {"40000\x1e", -25536},  // the 16-bit rule
      {"123\x1e", 123},       // the terminator ends the number
      {"ocm\x1e", 0},         // letters only
      {"", 0},                // length 0
      {"ocmABCDEFGHIJKLMN", 0},
      {" 42\x1e", 42},        // as atoi: leading blank
      {"\xe9" "123\x1e", 0},  // 0xE9 is no letter: reading stops at it
      {"ab1c2\x1e", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(LinkNumberOf(c.field), c.link) << c.field;
}

// Directory digits are tested eight at a time: every byte value in every
// place of the nine characters of a field length and start.
TEST(AllDigits, EveryByteInEveryPlace) {
  for (size_t place = 0; place < 9; ++place) {
    for (int byte = 0; byte < 256; ++byte) {
      std::string chars = "012345678";
      chars[place] = static_cast<char>(byte);
      ExactRecord exact(chars);
      EXPECT_EQ(AllDigits(exact.view()), byte >= '0' && byte <= '9') << "place " << place << " byte " << byte;
    }
  }
  EXPECT_TRUE(AllDigits(""));
  EXPECT_EQ(DirectoryNumber(""), -1);
  // The length and start of an entry, read together: the same every-byte
  // sweep, and values with every digit in every place.
  for (size_t place = 0; place < 9; ++place) {
    for (int byte = 0; byte < 256; ++byte) {
      std::string chars = "987654321";
      chars[place] = static_cast<char>(byte);
      ExactRecord exact(chars);
      int32_t length = -1;
      int32_t start = -1;
      const bool digits = byte >= '0' && byte <= '9';
      ASSERT_EQ(EntryNumbers(exact.view().data(), length, start), digits) << "place " << place << " byte " << byte;
      if (digits) {
        EXPECT_EQ(length, std::stoi(chars.substr(0, 4))) << chars;
        EXPECT_EQ(start, std::stoi(chars.substr(4, 5))) << chars;
      }
    }
  }
  // A tag, read in one word: as TagNumber reads it, whatever the bytes.
  for (size_t place = 0; place < 3; ++place) {
    for (int byte = 0; byte < 256; ++byte) {
      std::string entry = "245001200034";
      entry[place] = static_cast<char>(byte);
      ExactRecord exact(entry);
      EXPECT_EQ(EntryTag(exact.view().data()), TagNumber(exact.view().substr(0, 3)))
          << "place " << place << " byte " << byte;
    }
  }
  for (const char* chars : {"000000000", "999999999", "000100001", "999900000", "000099999"}) {
    int32_t length = -1;
    int32_t start = -1;
    ASSERT_TRUE(EntryNumbers(chars, length, start)) << chars;
    EXPECT_EQ(length, std::stoi(std::string(chars, 4))) << chars;
    EXPECT_EQ(start, std::stoi(std::string(chars + 4, 5))) << chars;
  }
  EXPECT_EQ(DirectoryNumber("00049"), 49);
  EXPECT_EQ(DirectoryNumber("0004 "), -1);
}

// Every place of 0x1D, 0x1E or 0x1F in the text from `from` on, one by one
// (with kAlsoNotPlain, of every control character, byte from 0x80 on and '&').
template <bool kAlsoNotPlain = false>
std::vector<size_t> DelimiterPlaces(std::string_view text, size_t from) {
  std::vector<size_t> places;
  PlaceScan<kAlsoNotPlain> scan(text, from);
  for (size_t at = scan.Next(); at < text.size(); at = scan.Next()) places.push_back(at);
  EXPECT_EQ(scan.Next(), text.size());  // and it stays at the end
  return places;
}

// With notPlain, the scan that also finds every byte a run converting
// characters cannot copy as it stands.
TEST(DelimiterScan, FindsEveryDelimiterAndTerminatorInOrderAndNothingElse) {
  // Long texts with delimiters at the edges of the 64-character blocks.
  std::string blocks(130, 'x');
  for (size_t at : {0, 63, 64, 127, 128, 129}) blocks[at] = '\x1f';
  blocks[100] = '\x1c';
  std::string exact64(64, 'y');
  exact64[63] = '\x1d';
  // A last block of 36 characters: two whole sixteens and a tail of four.
  std::string tail(100, 'z');
  for (size_t at : {64, 79, 80, 95, 96, 99}) tail[at] = '\x1e';
  std::string marks(130, 'x');
  for (size_t at : {0, 63, 64, 127}) marks[at] = '\xE1';
  marks[100] = '&';
  marks[129] = '\x1e';
  struct Case {
    const char* name;
    std::string text;
    size_t from;
    std::vector<size_t> places;
    bool notPlain = false;
  } cases[] = {
      {"empty", "", 0, {}},
      {"none", "abc", 0, {}},
      {"start past the end", "a\x1f", 5, {}},
      {"the three kinds", "ab\x1f" "c\x1e" "d\x1d", 0, {2, 4, 6}},
      {"start after the first", "ab\x1f" "cdefghij\x1f", 3, {11}},
      {"start on one", "ab\x1f" "cd\x1f", 2, {2, 5}},
      {"neighbours", "\x1f\x1f\x1e", 0, {0, 1, 2}},
      {"0x1C and 0x20 are none", "abc\x1c\x1c\x20\x3f\x1f", 0, {7}},
      {"NULs", std::string("\0\0\0\0\0\0\0\0\0\x1e", 10), 0, {9}},
      {"high bytes", "\xff\xfe\x9f\x9e\x9d\xdf\xde\xdd\x3f\x1f\xfd", 0, {9}},
      {"block edges", blocks, 0, {0, 63, 64, 127, 128, 129}},
      {"block edges from inside", blocks, 1, {63, 64, 127, 128, 129}},
      {"block edges from the last", blocks, 129, {129}},
      {"exactly one block", exact64, 0, {63}},
      {"last block in sixteens and a tail", tail, 0, {64, 79, 80, 95, 96, 99}},
      {"last block from inside a sixteen", tail, 70, {79, 80, 95, 96, 99}},
      {"last block from the tail", tail, 97, {99}},
      {"last block shorter than sixteen", tail, 90, {95, 96, 99}},
      {"not plain: none", "abc ~!\x7f", 0, {}, true},
      {"not plain: each kind", "a\x1f" "b\xE1" "c&d\x1b" "e\x01" "f\x1e", 0, {1, 3, 5, 7, 9, 11}, true},
      {"not plain: NULs", std::string("ab\0c", 4), 0, {2}, true},
      // A record shorter than sixteen is read next to NULs, which are not its own.
      {"not plain: short record", "ab\xFF", 0, {2}, true},
      {"not plain: short record from inside", "\xE1" "bc", 1, {}, true},
      {"not plain: block edges", marks, 0, {0, 63, 64, 100, 127, 129}, true},
      {"not plain: block edges from inside", marks, 64, {64, 100, 127, 129}, true},
  };
  for (const Case& c : cases) {
    ExactRecord exact(c.text);  // no slack after the last character
    EXPECT_EQ(c.notPlain ? DelimiterPlaces<true>(exact.view(), c.from) : DelimiterPlaces(exact.view(), c.from), c.places)
        << c.name;
  }
}

TEST(AnalyseRecord, KindFollowsTheControlFieldsAndTheHoldingsLinkFlag) {
  const Field f001 = Control("001", "ocm00012345");
  const Field f004 = Control("004", "12345678");
  const Field f001b = Control("001", "99999");
  const Field title = Data("245", '1', '0', {{'a', "Nature"}});
  struct Case {
    const char* name;
    std::vector<Field> fields;
    int16_t flag;
    int16_t kind;
    int32_t link;
  } cases[] = {
      {"flag 0, 001 and 004: bibliographic by its 001", {f001, f004, title}, 0, 1, 12},
      {"flag 0, 004 only: unknown", {f004, title}, 0, 0, -1},
      {"flag 0, two 001: the first", {f001, f001b}, 0, 1, 12},
      {"flag set, 001 and 004: holdings by its 004", {f001, f004}, 1, 0, 12345},
      {"flag set, 001 only: bibliographic", {f001, title}, 1, 1, 12},
      {"flag set, two 001: the last", {f001, title, f001b}, 1, 1, -31073},
      {"flag set, 001 after the 004 is not seen", {f004, f001}, 1, 0, 12345},
      {"flag set, neither: unknown", {title}, 1, 0, -1},
      {"no fields at all: unknown", {}, 1, 0, -1},
      {"empty 001: link 0", {Control("001", "")}, 0, 1, 0},
      {"tag 1 written with blanks counts as 001", {Control("  1", "77")}, 0, 1, 77},
  };
  for (const Case& c : cases) {
    Analysed a = Analyse(BuildRecord(c.fields), c.flag);
    EXPECT_EQ(a.kind, c.kind) << c.name;
    EXPECT_EQ(a.link, c.link) << c.name;
  }
}

TEST(AnalyseRecord, BaseAddressOf36OrLessGivesAnEmptyWalk) {
  std::string record = BuildRecord({Control("001", "12345")});
  ASSERT_EQ(BaseAddress(record), 37u);
  EXPECT_EQ(Analyse(record, 0).kind, 1);
  PutDigits(record, 12, 5, 36);
  Analysed a = Analyse(record, 0);
  EXPECT_EQ(a.kind, 0);
  EXPECT_EQ(a.link, -1);
}

TEST(AnalyseRecord, DirectoryNumbersAreNotWrappedTo16Bits) {
  // A record of over 45000 characters whose 001 lies past position 32767.
  const Field filler = Data("500", ' ', ' ', {{'a', std::string(9000, 'x')}});
  std::string record = BuildRecord({filler, filler, filler, filler, filler, Control("001", "ocm00054321")});
  ASSERT_GT(record.size(), 40000u);
  Analysed a = Analyse(record, 0);
  EXPECT_EQ(a.kind, 1);
  EXPECT_EQ(a.link, 54);
}

// Every way a directory can point outside its record. Each record is read
// from a buffer of exactly its length; the 001 or 004 that lies outside
// leaves the record of unknown kind.
TEST(AnalyseRecord, BrokenDirectoriesAreNeverReadOutsideTheRecord) {
  const std::string good = BuildRecord({Control("001", "12345"), Data("245", '1', '0', {{'a', "T"}})});
  const size_t base = BaseAddress(good);
  struct Case {
    const char* name;
    std::string record;
    int16_t kind;
    int32_t link;
  };
  auto edit = [&](auto change) {
    std::string r = good;
    change(r);
    return r;
  };
  const Case cases[] = {
      {"good", good, 1, 12345},
      {"base address past the end", edit([](std::string& r) { PutDigits(r, 12, 5, 99999); }), 0, -1},
      {"base address just past the end",
       edit([](std::string& r) { PutDigits(r, 12, 5, static_cast<long>(r.size()) + 1); }), 0, -1},
      {"signed base address", edit([](std::string& r) { r.replace(12, 5, "-0049"); }), 0, -1},
      {"001 length past the end", edit([](std::string& r) { PutDigits(r, DirEntry(0) + 3, 4, 9999); }), 0, -1},
      {"001 length one past the end",
       edit([&](std::string& r) { PutDigits(r, DirEntry(0) + 3, 4, static_cast<long>(r.size() - base) + 1); }), 0,
       -1},
      {"001 start past the end", edit([](std::string& r) { PutDigits(r, DirEntry(0) + 7, 5, 99999); }), 0, -1},
      {"001 start at the end, length 1",
       edit([&](std::string& r) {
         PutDigits(r, DirEntry(0) + 3, 4, 1);
         PutDigits(r, DirEntry(0) + 7, 5, static_cast<long>(r.size() - base));
       }),
       0, -1},
      {"001 at the very end, length 0",
       edit([&](std::string& r) {
         PutDigits(r, DirEntry(0) + 3, 4, 0);
         PutDigits(r, DirEntry(0) + 7, 5, static_cast<long>(r.size() - base));
       }),
       1, 0},
      {"signed field length", edit([](std::string& r) { r.replace(DirEntry(0) + 3, 4, "-006"); }), 0, -1},
      {"non-digits in the 001's length", edit([](std::string& r) { r.replace(DirEntry(0) + 3, 4, "00a6"); }), 0, -1},
      {"blank in the 001's start", edit([](std::string& r) { r[DirEntry(0) + 7] = ' '; }), 0, -1},
      {"non-digits in the base address", edit([](std::string& r) { r[13] = 'x'; }), 0, -1},
      {"record cut inside the directory", good.substr(0, DirEntry(0) + 7), 0, -1},
      {"record cut inside the leader", good.substr(0, 14), 0, -1},
      {"record of five characters", good.substr(0, 5), 0, -1},
      {"record cut inside the 001's data", good.substr(0, base + 3), 0, -1},
      {"no terminators at all",
       edit([](std::string& r) {
         for (char& c : r)
           if (c == kFieldEnd || c == kRecordEnd) c = 'x';
       }),
       1, 12345},
  };
  for (const Case& c : cases) {
    Analysed a = Analyse(c.record, 1);
    EXPECT_EQ(a.kind, c.kind) << c.name;
    EXPECT_EQ(a.link, c.link) << c.name;
  }
}
