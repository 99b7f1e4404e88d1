// Damaged records (a length field with a non-digit, a length that does not
// end on a record terminator) in a run that goes on past them, and the same
// files in a run that does not.
//
// Going on, a damaged record reaches from its first length character to the
// next record terminator (or the end of the input); it is reported with
// error 14 and its byte offset, and the records around it convert exactly
// as in a copy of the file without it. Not going on, the run is as it
// always was: it stops, or reads on out of step.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "convert_harness.h"
#include "fixtures.h"
#include "record_builder.h"

using namespace zeb::test;

namespace {

// The USMARC row, stopping at a damaged record or going on past it.
constexpr uint32_t kStop = 0;
constexpr uint32_t kRecover = ZEB_CONVERT_RECOVER;

// The log report of a damaged record: its number, where it starts in the
// file and how many bytes it takes there, and its first characters.
// A damaged record that holds a record terminator ends with it (what
// follows is skipped as the intervening characters any record has).
std::string DamagedReport(int recordNumber, size_t offset, std::string_view record) {
  const size_t terminator = record.find('\x1d');
  const size_t bytes = terminator == std::string_view::npos ? record.size() : terminator + 1;
  return OnDisk("Record " + std::to_string(recordNumber) + " invalid : error 14 at byte " + std::to_string(offset) +
                ", " + std::to_string(bytes) + " bytes\n" + std::string(record.substr(0, 80)) + "\n\n");
}

// The log line of a record whose lengths counted characters, repaired: its
// number, where it starts, and its first characters as repaired.
std::string RepairedReport(int recordNumber, size_t offset, std::string_view record) {
  return OnDisk("Record " + std::to_string(recordNumber) + " repaired : lengths counted in characters, at byte " +
                std::to_string(offset) + "\n" + std::string(record.substr(0, 80)) + "\n\n");
}

// A record whose lengths count UTF-8 characters (a byte that is no
// continuation byte starts one) built again from its fields, counted in
// bytes, with its leader's other characters.
std::string FromCharacterCounts(std::string_view record) {
  const size_t base = BaseAddress(record);
  std::vector<size_t> starts;  // of the data's characters, and its end
  for (size_t i = base; i < record.size(); ++i)
    if ((static_cast<unsigned char>(record[i]) & 0xC0) != 0x80) starts.push_back(i);
  starts.push_back(record.size());
  std::vector<Field> fields;
  for (size_t entry = kLeaderLength; entry + 1 < base; entry += kEntryLength) {
    const size_t length = std::stoul(std::string(record.substr(entry + 3, 4)));
    const size_t start = std::stoul(std::string(record.substr(entry + 7, 5)));
    fields.push_back(Raw(std::string(record.substr(entry, 3)),
                         record.substr(starts[start], starts[start + length] - starts[start])));
  }
  std::string rebuilt = BuildRecord(fields);
  rebuilt.replace(5, 7, record.substr(5, 7));
  rebuilt.replace(17, 7, record.substr(17, 7));
  return rebuilt;
}

std::string SkippedMessage(int damaged) { return "Damaged records skipped " + std::to_string(damaged) + "\r\n"; }

RunResult Convert(std::string_view input, uint32_t flags, const char* intervening = "0") {
  return ConvertAndCollect(input, {.intervening = intervening, .flags = flags});
}

// A file in pieces, some of them damaged records: the whole file, and the
// copy without the damaged pieces.
struct Piece {
  std::string bytes;
  bool damaged = false;
};

struct DamagedFile {
  std::string whole;
  std::string trimmed;
  std::string reports;  // the damaged records' reports, in file order
  int damaged = 0;
};

DamagedFile Assemble(const std::vector<Piece>& pieces) {
  DamagedFile file;
  int number = 0;
  for (const Piece& piece : pieces) {
    ++number;
    if (piece.damaged) {
      file.reports += DamagedReport(number, file.whole.size(), piece.bytes);
      ++file.damaged;
    } else {
      file.trimmed += piece.bytes;
    }
    file.whole += piece.bytes;
  }
  return file;
}

// Going on past the damaged records gives the trimmed copy's output and
// messages, with the damaged records counted as errors and skipped, and
// their reports in the log before anything else (every other record in
// these files converts without a report).
void ExpectAsTrimmed(const DamagedFile& file, const char* intervening = "0") {
  const RunResult trimmed = Convert(file.trimmed, kStop, intervening);
  const RunResult going = Convert(file.whole, kRecover, intervening);
  EXPECT_EQ(going.output, trimmed.output);
  ASSERT_GE(trimmed.messages.size(), 2u);
  std::vector<std::string> messages = trimmed.messages;
  const std::string counts = messages.back();
  messages.pop_back();
  int errors = 0;
  int warnings = 0;
  ASSERT_EQ(std::sscanf(counts.c_str(), "Errors %d Warnings %d", &errors, &warnings), 2);
  ASSERT_EQ(errors, 0) << "the records beside the damaged ones are sound";
  messages.push_back(SkippedMessage(file.damaged));
  messages.push_back(CountsMessage(file.damaged, warnings));
  EXPECT_EQ(going.messages, messages);
  EXPECT_EQ(going.log, file.reports + OnDisk(messages[messages.size() - 3] + messages[messages.size() - 2] +
                                             messages.back()));
}

// What a run that does not go on says at its end.
struct Ending {
  std::vector<std::string> middle;
  bool complete;
  long processed;
  long output;
  int errors;
  int warnings;
};

void ExpectAsBefore(const DamagedFile& file, const Ending& e) {
  const RunResult before = Convert(file.whole, kStop);
  EXPECT_EQ(before.messages, RunMessages(e.middle, e.complete, e.processed, e.output, e.errors, e.warnings));
  EXPECT_EQ(before.log.find("error 14"), std::string::npos);
}

std::string NonNumerics(const std::string& shown) {
  return "Error; non-numerics in length:" + shown + " Processing terminated\r\n\r\n";
}

}  // namespace

TEST(DamagedRecords, SkippedWhenAskedAndAsBeforeOtherwise) {
  const std::string h1 = HoldingsRecord("98765", "12345678");
  const std::string h1b = HoldingsRecord("98767", "12345678");
  const std::string b1 = BibRecord("12345678", "0028-0836", "Nature");
  const std::string h2 = HoldingsRecord("98766", "23456789");
  const std::string b2 = BibRecord("23456789", "0036-8075", "Science");
  const std::string d = BibRecord("34567890", "0031-9228", "Physics today");
  ASSERT_EQ(d.back(), '\x1d');
  const auto withLength = [&](long length) {
    std::string r = d;
    PutDigits(r, 0, 5, length);
    return r;
  };
  std::string letter = d;
  letter[2] = 'a';
  const std::string noTerminator = d.substr(0, d.size() - 1);

  struct Case {
    const char* what;
    std::vector<Piece> pieces;
    Ending before;
  } cases[] = {
      // Read 4 short, the record leaves "ay", its two terminators and the
      // next record's first "0" for the next length field; the record read
      // is a bibliographic one whose title field now runs past its end
      // (error 19).
      {"length too short",
       {{h1}, {b1}, {withLength(static_cast<long>(d.size()) - 4), true}, {h2}, {b2}},
       {{NonNumerics("61 79 1e 1d 30")}, false, 3, 2, 2, 1}},
      // Read 10 long, the record takes the first 10 characters of the next,
      // whose leader then gives a length of 22000, which the file does not
      // hold: cut short, the run halts.
      {"length too long",
       {{h1}, {b1}, {withLength(static_cast<long>(d.size()) + 10), true}, {h2}, {b2}},
       {{}, false, 3, 2, 1, 0}},
      {"a letter in the length",
       {{h1}, {b1}, {letter, true}, {h2}, {b2}},
       {{NonNumerics("30 30 61 30 33")}, false, 2, 1, 1, 0}},
      // Its length runs past the end of the file: cut short, the run halts.
      {"terminator missing at the end of the file",
       {{h1}, {b1}, {h2}, {b2}, {noTerminator, true}},
       {{}, false, 4, 2, 1, 0}},
      // The group's second holdings record comes after the damaged one. Read
      // short, the damaged record closes the group of the first one, which
      // does not match it (error 6), with an ISSN alone (warning 29) and a
      // title past its end (error 19).
      {"damage inside a holdings group",
       {{h1}, {withLength(static_cast<long>(d.size()) - 4), true}, {h1b}, {b1}},
       {{NonNumerics("61 79 1e 1d 30")}, false, 2, 1, 3, 1}},
      // The last 4 characters make no length field: the run ends complete,
      // having converted the damaged record as it read it (error 19 for its
      // title past its end).
      {"damage as the last record",
       {{h1}, {b1}, {withLength(static_cast<long>(d.size()) - 4), true}},
       {{}, true, 3, 2, 1, 1}},
      // A stray terminator between records is a damaged record of its own.
      {"two terminators in a row",
       {{h1}, {b1}, {"\x1d", true}, {h2}, {b2}},
       {{NonNumerics("1d 30 30 31 32")}, false, 2, 1, 1, 0}},
      {"two damaged records in a row",
       {{h1}, {b1}, {letter, true}, {withLength(static_cast<long>(d.size()) + 10), true}, {h2}, {b2}},
       {{NonNumerics("30 30 61 30 33")}, false, 2, 1, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DamagedFile file = Assemble(c.pieces);
    ExpectAsTrimmed(file);
    ExpectAsBefore(file, c.before);
  }
}

TEST(DamagedRecords, LengthsOfFiveOrLessAreDamagedOnlyWhenGoingOn) {
  const std::string b1 = BibRecord("12345678", "0028-0836", "Nature");
  const std::string b2 = BibRecord("23456789", "0036-8075", "Science");
  std::string zeros = b2;
  PutDigits(zeros, 0, 5, 0);
  const DamagedFile file = Assemble({{b1}, {zeros, true}, {b2}});
  ExpectAsTrimmed(file);
  // Not going on, such a length ends the reading as the end of the file does.
  ExpectAsBefore(file, {{}, true, 1, 1, 0, 0});
}

TEST(DamagedRecords, InterveningCharactersFollowADamagedRecordToo) {
  const std::string b1 = BibRecord("12345678", "0028-0836", "Nature") + "\n";
  std::string d = BibRecord("34567890", "0031-9228", "Physics today");
  PutDigits(d, 0, 5, static_cast<long>(d.size()) + 3);
  const std::string b2 = BibRecord("23456789", "0036-8075", "Science") + "\n";
  ExpectAsTrimmed(Assemble({{b1}, {d + "\n", true}, {b2}}), "1");
}

// The offset counts the file's bytes: a CR LF pair between records, which
// reads as one line feed (one intervening character), counts two.
TEST(DamagedRecords, OffsetsCountTheFilesBytes) {
  const std::string b1 = BibRecord("12345678", "0028-0836", "Nature") + "\r\n";
  std::string d = BibRecord("34567890", "0031-9228", "Physics today");
  PutDigits(d, 0, 5, static_cast<long>(d.size()) - 1);
  const RunResult going = Convert(b1 + d + "\r\n" + b1, kRecover, "1");
  EXPECT_EQ(going.log.substr(0, DamagedReport(2, b1.size(), d).size()), DamagedReport(2, b1.size(), d));
  EXPECT_EQ(going.output, OnDisk("0028-0836\tNature \t\n\n0028-0836\tNature \t\n\n"));
}

// Records that hold a lone CR (kept as it is) are read as any other, and
// damaged ones among them are found the same way, whether their length is
// wrong or a CR stands in their length field. So are those that straddle
// the reading's refills in a file larger than what it reads at once.
TEST(DamagedRecords, RecordsWithALoneCr) {
  std::vector<Piece> pieces;
  for (int i = 0; i < 4000; ++i) {
    const std::string control = std::to_string(10000000 + i);
    std::string record =
        BuildRecord({Control("001", control), Data("022", ' ', ' ', {{'a', "0028-0836"}}),
                     Data("245", '1', '0', {{'a', "Nature " + control}}),
                     Data("500", ' ', ' ', {{'a', i % 3 ? "plain" : "a\rb"}})});
    const int kind = i % 97;
    if (kind == 5) PutDigits(record, 0, 5, static_cast<long>(record.size()) + 7);
    if (kind == 6) PutDigits(record, 0, 5, static_cast<long>(record.size()) - 7);
    if (kind == 7) record[2] = '\r';
    pieces.push_back({record, kind >= 5 && kind <= 7});
  }
  ExpectAsTrimmed(Assemble(pieces));
}

// A library's export of 100 bibliographic records whose lengths count
// characters: 16 of them hold UTF-8 beyond ASCII, so their bytes are more
// (the third's 4 more). Going on, those 16 are repaired to count bytes and
// convert as the same records built again in bytes do, and the other 84 as
// in the file without them.
// (Not going on, the reading goes out of step at the third as it always
// did: see the file's first four records among the broken files.)
TEST(DamagedRecords, ALibrarysExportCountingCharacters) {
  const std::string file = Fixture("broken/Catmandu-MARC__bu_bibs.mrc");
  struct Repaired {
    int number;
    size_t offset;
    size_t bytes;
    std::string title;  // the 245 $a as the record's text holds it, as the output's title column has it
  };
  const Repaired repaired[] = {
      {3, 4435, 1918, "Vichy in the tropics : "},
      {6, 11306, 2065, "Through a Chinese  connoisseur's eye : "},
      {15, 28255, 1919,
       "The presence of Teotihuacan in the Cuitzeo Basin, Michoaca\xc3\x83\xc2\x8c\xc3\x82\xc2\x81n, Mexico : "},
      {22, 41981, 2220,
       "Graves and funerary rituals during the late Neolithic and the early Bronze age in Europe (2700-2000 BC) : "},
      {25, 47986, 3238, "Rethinking nature : "},
      {31, 63771, 3375,
       "La bellesa del fraca\xc3\x83\xc2\x8c\xc3\x82\xc2\x80s, el fraca\xc3\x83\xc2\x8c\xc3\x82\xc2\x80s de la bellesa = "},
      {34, 72167, 3222, "The Silk Road : "},
      {45, 96085, 1387,
       "The\xc3\x83\xc2\x8c\xc3\x82\xc2\x81" "a\xc3\x83\xc2\x8c\xc3\x82\xc2\x82tre, litte\xc3\x83\xc2\x8c\xc3\x82\xc2\x81"
       "rature et socie\xc3\x83\xc2\x8c\xc3\x82\xc2\x81te\xc3\x83\xc2\x8c\xc3\x82\xc2\x81 au Moyen "
       "A\xc3\x83\xc2\x8c\xc3\x82\xc2\x82ge / "},
      {51, 106863, 2283, "Stringing together a nation : "},
      {62, 130940, 4386, "Moving to greater exchange rate flexibility : "},
      {69, 146795, 2339, "Brothers for resistance and rescue : "},
      {72, 153740, 1155, "Schwestern : "},
      {74, 156491, 2803, "John Searle's philosophy of language : "},
      {77, 164066, 1828, "La tormenta en el Siglo de Oro : "},
      {82, 175527, 2249, "The years of extermination : "},
      {91, 193208, 2690, "Averting global war : "},
  };
  // The file without those records, and with them built again from their
  // fields counted in bytes.
  std::string trimmed;
  std::string rebuilt;
  size_t at = 0;
  for (const Repaired& e : repaired) {
    ASSERT_EQ(file[e.offset + e.bytes - 1], '\x1d') << e.number;
    trimmed += file.substr(at, e.offset - at);
    rebuilt += file.substr(at, e.offset - at) + FromCharacterCounts(file.substr(e.offset, e.bytes));
    at = e.offset + e.bytes;
  }
  trimmed += file.substr(at);
  rebuilt += file.substr(at);
  const RunResult cut = Convert(trimmed, kStop);
  const RunResult going = Convert(file, kRecover);
  EXPECT_EQ(going.output, Convert(rebuilt, kStop).output);

  // One block of the output (a line and an empty line) for each record.
  const std::string blockEnd = OnDisk("\n\n");
  std::vector<std::string> blocks;
  for (size_t from = 0; from < going.output.size();) {
    const size_t to = going.output.find(blockEnd, from);
    ASSERT_NE(to, std::string::npos);
    blocks.push_back(going.output.substr(from, to + blockEnd.size() - from));
    from = to + blockEnd.size();
  }
  ASSERT_EQ(blocks.size(), 100u);
  std::string others;
  size_t next = 0;
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (next < std::size(repaired) && repaired[next].number == static_cast<int>(i + 1)) {
      const Repaired& e = repaired[next++];
      EXPECT_EQ(blocks[i].substr(0, e.title.size() + 2), "\t" + e.title + "\t") << e.number;
      std::string head = file.substr(e.offset, 80);
      PutDigits(head, 0, 5, static_cast<long>(e.bytes));
      EXPECT_NE(going.log.find(RepairedReport(e.number, e.offset, head)), std::string::npos) << e.number;
    } else {
      others += blocks[i];
    }
  }
  EXPECT_EQ(others, cut.output);
  EXPECT_EQ(going.log.find("error 14"), std::string::npos);
  ASSERT_GE(going.messages.size(), 3u);
  EXPECT_EQ(going.messages[going.messages.size() - 3], EndMessage(true, 100, 100));
  EXPECT_EQ(going.messages[going.messages.size() - 2], SkippedMessage(0));
  // Each record lacks an ISSN (warning 22); none is an error.
  EXPECT_EQ(going.messages.back(), CountsMessage(0, 100));

  // The same export with a line feed after every record, as some systems
  // write it: each record starts after skipped bytes, where it is found
  // and repaired just the same.
  std::string lineFeeds;
  for (char c : file) {
    lineFeeds += c;
    if (c == '\x1d') lineFeeds += '\n';
  }
  const RunResult spaced = Convert(lineFeeds, kRecover);
  EXPECT_EQ(spaced.output, going.output);
  EXPECT_EQ(spaced.log.find("error 14"), std::string::npos) << spaced.log;
}

// Records whose lengths count UTF-8 characters, between two sound records.
// Going on, one whose length and directory both count so is repaired: the
// run gives what the same record counted in bytes gives, and the log says
// so at its offset. Any other is the damaged record it always was.
TEST(DamagedRecords, LengthsCountedInCharacters) {
  const std::string b1 = BibRecord("12345678", "0028-0836", "Nature");
  const std::string b2 = BibRecord("23456789", "0036-8075", "Science");
  // Characters of two, three and four bytes.
  const std::string title = "P\xc3\xa8re No\xc3\xabl \xe2\x80\x94 \xf0\x9d\x84\x9e";
  const std::string sound = BibRecord("34567890", "0031-9228", title);
  // A lone CR has the record read into a buffer of its own.
  const std::string withCr =
      BuildRecord({Control("001", "45678901"), Data("022", ' ', ' ', {{'a', "0031-9228"}}),
                   Data("245", '1', '0', {{'a', "Caf\xc3\xa9 au lait"}}), Data("500", ' ', ' ', {{'a', "a\rb"}})});
  // The title before the ISSN, so that its byte length, counted in
  // characters, ends inside the next field.
  const std::string titleFirst = BuildRecord({Control("001", "56789012"), Data("245", '1', '0', {{'a', title}}),
                                              Data("022", ' ', ' ', {{'a', "0031-9228"}})});
  // A two-byte character that lost its second byte before the field
  // terminator; counted as one character all the same.
  const std::string cutShort = BibRecord("67890123", "0031-9228", "No\xc3\xabl Caf\xc3");
  std::string unterminated = CountedInCharacters(sound);
  unterminated.pop_back();
  struct Case {
    const char* name;
    std::string record;    // as the file holds it
    std::string repaired;  // the same counted in bytes; empty when it is damaged
    bool last = false;     // the file ends with it
  };
  const Case cases[] = {
      {"length and directory in characters", CountedInCharacters(sound), sound},
      {"read into a buffer of its own", CountedInCharacters(withCr), withCr},
      {"directory in bytes", CountedInCharacters(titleFirst, false), ""},
      {"the file ends before the count does", unterminated, "", true},
      {"a character cut short", CountedInCharacters(cutShort), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(std::stoul(c.record.substr(0, 5)), c.record.size()) << "its length must not count its bytes";
    if (c.repaired.empty()) {
      std::vector<Piece> pieces = {{b1}, {c.record, true}};
      if (!c.last) pieces.push_back({b2});
      ExpectAsTrimmed(Assemble(pieces));
      continue;
    }
    const RunResult fixed = Convert(b1 + c.repaired + b2, kStop);
    const RunResult going = Convert(b1 + c.record + b2, kRecover);
    ASSERT_EQ(DiskLines(fixed.output).size(), 6u);
    EXPECT_EQ(going.output, fixed.output);
    EXPECT_EQ(going.log, RepairedReport(2, b1.size(), c.repaired) +
                             OnDisk(EndMessage(true, 3, 3) + SkippedMessage(0) + CountsMessage(0, 0)));
  }
}

// A file larger than the input's buffer, with records counted in characters
// here and there, some of them across the buffer's refills: each is
// repaired wherever it lies.
TEST(DamagedRecords, CountedInCharactersAcrossTheBuffer) {
  std::string sound;
  std::string file;
  int counted = 0;
  for (int i = 0; i < 4000; ++i) {
    const std::string control = std::to_string(10000000 + i);
    const std::string record = BibRecord(control, "0028-0836", "Na\xc3\xafve \xe2\x80\x94 " + control);
    sound += record;
    const bool inCharacters = i % 37 == 3;
    file += inCharacters ? CountedInCharacters(record) : record;
    counted += inCharacters;
  }
  const RunResult fixed = Convert(sound, kStop);
  const RunResult going = Convert(file, kRecover);
  EXPECT_EQ(going.output, fixed.output);
  size_t reports = 0;
  for (size_t at = going.log.find(" repaired : "); at != std::string::npos; at = going.log.find(" repaired : ", at + 1))
    ++reports;
  EXPECT_EQ(reports, static_cast<size_t>(counted));
  EXPECT_EQ(going.messages.back(), CountsMessage(0, 0));
}

// Small files of other projects' test data, each record of them a 001 alone
// (rejected with error 8) or less.
TEST(DamagedRecords, RealFilesWithBrokenFraming) {
  struct Case {
    const char* path;
    std::string reports;  // the whole log before its end messages
    long processed;
    int errors;
    int damaged;
  };
  const std::string missing = Fixture("broken/mrrc-testbed__missing_terminators.mrc");
  const std::string lengths = Fixture("convert/invalid_lengths.mrc");
  const Case cases[] = {
      // 1 lacks its terminator: it ends where 2 starts, and 2, a 001 alone,
      // is read. 3 has a base address of 36 and no directory: unknown kind,
      // left over. 4 is a 001 alone.
      {"broken/mrrc-testbed__missing_terminators.mrc",
       DamagedReport(1, 0, missing.substr(0, 49)) + LogReport(2, 8, missing.substr(49, 48)) +
           LogReport(4, 8, missing.substr(139)) + LogReport(3, 1, missing.substr(97, 42)),
       3, 4, 1},
      // Lengths 50000, 25 (of 48) and 99999, then a 001 alone.
      {"convert/invalid_lengths.mrc",
       DamagedReport(1, 0, lengths.substr(0, 25)) + DamagedReport(2, 25, lengths.substr(25, 48)) +
           DamagedReport(3, 73, lengths.substr(73, 25)) + LogReport(4, 8, lengths.substr(98)),
       1, 4, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const RunResult going = Convert(Fixture(c.path), kRecover);
    const std::string end = EndMessage(true, c.processed, 0) + SkippedMessage(c.damaged) + CountsMessage(c.errors, 0);
    EXPECT_EQ(going.log, c.reports + OnDisk(end));
    EXPECT_EQ(going.output, "");
  }
}

// The seven records of a library's export of serials (two of them without
// an ISSN, which gives warnings).
std::vector<std::string> SerialRecords() {
  return SplitRecords(Fixture("convert/stripes-testing__marcFileForC358962.mrc"));
}

// The log line for bytes that were passed over between records.
std::string SkippedBytes(size_t bytes, size_t offset) {
  return OnDisk("Skipped " + std::to_string(bytes) + " bytes at byte " + std::to_string(offset) +
                ": no record starts there\n\n");
}

// What a run going on past damage says for a file without damage: what a
// run that stops says, and that it skipped no damaged record.
std::vector<std::string> GoingOnWithoutDamage(std::vector<std::string> messages) {
  messages.insert(messages.end() - 1, SkippedMessage(0));
  return messages;
}

// Bytes between records that start no record (a line end after every
// record, as some exports write, NULs that pad old tape blocks, stray
// bytes) are passed over by a run that goes on past damage: every record
// converts as in the file without them, and the log notes each run of them
// once, with where it starts and how many bytes it holds.
TEST(DamagedRecords, BytesBetweenRecordsLoseNoRecord) {
  const std::vector<std::string> records = SerialRecords();
  ASSERT_EQ(records.size(), 7u);
  std::string plain;
  for (const std::string& record : records) plain += record;
  const RunResult expected = Convert(plain, kStop);
  ASSERT_EQ(expected.messages[expected.messages.size() - 2], EndMessage(true, 7, 7));

  std::mt19937 random(31);
  const auto junk = [&](size_t) {
    std::string bytes(1 + random() % 100, ' ');
    for (char& c : bytes) c = static_cast<char>(random() % 256);
    return bytes;
  };
  const struct {
    const char* what;
    std::function<std::string(size_t end)> after;  // what follows the record that ends at byte `end`
    bool stray;  // bytes of any value, some of which may make a damaged record of their own
  } cases[] = {
      {"a line feed", [](size_t) { return std::string("\n"); }, false},
      {"CR LF", [](size_t) { return std::string("\r\n"); }, false},
      {"NULs to the end of a 2048-byte block", [](size_t end) { return std::string((2048 - end % 2048) % 2048, '\0'); },
       false},
      {"1 to 100 stray bytes", junk, true},
      {"1 to 100 other stray bytes", junk, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string file;
    std::vector<std::string> notes;
    for (const std::string& record : records) {
      file += record;
      const std::string between = c.after(file.size());
      if (!between.empty()) notes.push_back(SkippedBytes(between.size(), file.size()));
      file += between;
    }
    const RunResult going = Convert(file, kRecover);
    EXPECT_EQ(going.output, expected.output);
    EXPECT_EQ(going.messages[going.messages.size() - 3], EndMessage(true, 7, 7));
    if (c.stray) continue;
    EXPECT_EQ(going.messages, GoingOnWithoutDamage(expected.messages));
    // Each note once, and the log as without them besides.
    std::string log = going.log;
    for (const std::string& note : notes) {
      const size_t at = log.find(note);
      ASSERT_NE(at, std::string::npos) << note;
      log.erase(at, note.size());
    }
    EXPECT_EQ(log, [&] {
      std::string without = expected.log;
      return without.insert(without.rfind("Errors "), OnDisk(SkippedMessage(0)));
    }());
  }
}

// A Ctrl-Z ends text: at the very end of a file, as old files have one,
// quietly; before more than blanks and line ends, the run says where it
// stopped and how much it left unread, and ends interrupted, unless it goes
// on past damage, which passes the Ctrl-Z as a stray byte.
TEST(DamagedRecords, ACtrlZThatLeavesRecordsUnreadIsSaid) {
  const std::vector<std::string> records = SerialRecords();
  std::string rest;
  for (size_t i = 1; i < records.size(); ++i) rest += records[i];
  const std::string first = records[0];
  const RunResult firstAlone = Convert(first, kStop);
  const RunResult whole = Convert(first + rest, kStop);

  // Stopping: the first record converts, the others are left unread.
  RunResult stopped = Convert(first + "\x1a" + rest, kStop);
  EXPECT_EQ(stopped.output, firstAlone.output);
  const std::string unread = "Error 1 : Input ends at a Ctrl-Z at byte " + std::to_string(first.size()) + "; " +
                             std::to_string(rest.size()) + " bytes after it not read\r\n";
  std::vector<std::string> said = firstAlone.messages;
  said.insert(said.end() - 2, unread);
  said[said.size() - 2] = EndMessage(false, 1, 1);
  ASSERT_EQ(said.back().substr(0, 9), "Errors 0 ");
  said.back().replace(0, 8, "Errors 1");
  EXPECT_EQ(stopped.messages, said);
  EXPECT_NE(stopped.log.find(OnDisk(unread)), std::string::npos) << stopped.log;

  // Going on: every record converts; the Ctrl-Z is noted as a stray byte.
  const RunResult going = Convert(first + "\x1a" + rest, kRecover);
  EXPECT_EQ(going.output, whole.output);
  EXPECT_EQ(going.messages, GoingOnWithoutDamage(whole.messages));
  EXPECT_NE(going.log.find(SkippedBytes(1, first.size())), std::string::npos) << going.log;

  // At the end, alone or with line ends after it: nothing to say.
  for (const char* end : {"\x1a", "\x1a\r\n", "\r\n\x1a"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(end)));
    const RunResult stopping = Convert(first + rest + end, kStop);
    EXPECT_EQ(stopping.messages, whole.messages);
    EXPECT_EQ(stopping.log, whole.log);
    EXPECT_EQ(stopping.output, whole.output);
  }
  const RunResult goingToTheEnd = Convert(first + rest + "\x1a\r\n", kRecover);
  EXPECT_EQ(goingToTheEnd.messages, GoingOnWithoutDamage(whole.messages));
  EXPECT_EQ(goingToTheEnd.log.find("Skipped"), std::string::npos) << goingToTheEnd.log;
}

TEST(DamagedRecords, KeyROfHoldoutCfgGoesOnForEveryRun) {
  const std::string b1 = BibRecord("12345678", "0028-0836", "Nature");
  std::string letter = b1;
  letter[1] = 'x';
  ConvertHarness h({{"holdout.cfg", "R:1\n"}});
  h.Convert(b1 + letter + b1);
  EXPECT_EQ(h.messages, [&] {
    std::vector<std::string> m = RunMessages({}, true, 2, 2, 1, 0);
    m.insert(m.end() - 1, SkippedMessage(1));
    return m;
  }());
}

// What lies inside and between records, going on past damage: a Ctrl-Z
// inside a record makes one damaged record, not two; a record holding a
// lone CR is read whole after line ends; stray bytes are a warning, line
// ends and NULs none; a record cut short costs no record after it; and a
// file in which no record was found is no success.
TEST(DamagedRecords, WhatLiesInsideAndBetweenRecords) {
  const std::string b1 = BibRecord("12345678", "0028-0836", "Nature");
  const std::string b2 = BibRecord("23456789", "0036-8075", "Science");
  const std::string b3 = BibRecord("34567890", "0031-9228", "Physics today");
  std::string ctrlZ = b2;
  ctrlZ.insert(70, 1, '\x1a');
  const std::string withCr = BibRecord("45678901", "0031-9228", "Physics\rtoday");
  const std::string noRecords = "Error; no MARC records found in the file\r\n";
  struct Case {
    const char* what;
    std::string input;
    std::string intact;   // the records that must convert, as a file of their own
    int damaged;          // reports of error 14
    int errors;
    int warnings;
    bool noRecordsSaid = false;
  } cases[] = {
      {"a Ctrl-Z inside a record", b1 + ctrlZ + b3, b1 + b3, 1, 1, 0},
      {"a lone CR in a title after line ends", b1 + "\r\n\n" + withCr + "\n" + b3, b1 + withCr + b3, 0, 0, 1},
      {"line ends and NULs between records", b1 + "\r\n" + std::string(7, '\0') + b2, b1 + b2, 0, 0, 0},
      {"stray bytes between records", b1 + "xyz" + b2, b1 + b2, 0, 0, 1},
      {"a record cut short, then two", b1.substr(0, 50) + b2 + b3, b2 + b3, 1, 1, 0},
      {"a record without its terminator, then two", b1.substr(0, b1.size() - 1) + b2 + b3, b2 + b3, 1, 1, 0},
      {"stray bytes, then a record that lost its terminator", "junk\n" + b1.substr(0, b1.size() - 1) + b2, b2, 1, 1,
       1},
      {"nothing but text", "In 1999, 12345 serials were converted.\n", "", 0, 1, 1, true},
      {"nothing but line ends", "\r\n\r\n", "", 0, 1, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult going = Convert(c.input, kRecover);
    EXPECT_EQ(going.output, Convert(c.intact, kStop).output);
    size_t reports = 0;
    for (size_t at = going.log.find(" error 14 "); at != std::string::npos; at = going.log.find(" error 14 ", at + 1))
      ++reports;
    EXPECT_EQ(reports, static_cast<size_t>(c.damaged)) << going.log;
    EXPECT_EQ(going.messages.back(), CountsMessage(c.errors, c.warnings)) << going.log;
    EXPECT_EQ(std::count(going.messages.begin(), going.messages.end(), noRecords), c.noRecordsSaid ? 1 : 0);
  }
}
