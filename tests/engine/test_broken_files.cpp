// Broken MARC files, as vendors send them, through a whole conversion: each
// must end with a clear message, its problems counted and logged, and every
// line its good records give written whole. Real files from other projects'
// test data (tests/fixtures/broken) and records broken here on purpose.
//
// All runs use the built-in USMARC format: ISSN 022 $a, title 245 $a $n $p,
// holdings 852 $a $b $h $I $t, 866 $a and 866 $z (line-ending), holdings in
// records of their own tied by 004 to the 001 of the bibliographic record
// that follows them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "convert_harness.h"
#include "fixtures.h"
#include "record_builder.h"

using namespace zeb::test;

namespace {

std::string NonNumerics(const std::string& shown) {
  return "Error; non-numerics in length:" + shown + " Processing terminated\r\n\r\n";
}

// The code 13 report of a record cut short: it has no record text.
std::string CutShortReport(int recordNumber) {
  return OnDisk("Record " + std::to_string(recordNumber) + " invalid : error 13\n\n\n");
}

struct Case {
  std::string name;
  std::string input;
  std::vector<std::string> middle;  // messages between the underway message and the end
  bool complete;
  long processed;
  long output;
  int errors;
  int warnings;
  std::string lines;  // the output file as written (text mode adds the CRs)
  std::string log;    // the log before its end messages, as it lies on disk
};

void Expect(const Case& c) {
  SCOPED_TRACE(c.name);
  ConvertHarness h;
  EXPECT_EQ(h.Convert(c.input), 1);
  EXPECT_EQ(h.messages, RunMessages(c.middle, c.complete, c.processed, c.output, c.errors, c.warnings));
  EXPECT_EQ(h.Output(), OnDisk(c.lines));
  EXPECT_EQ(h.Log(), c.log + OnDisk(EndMessage(c.complete, c.processed, c.output) +
                                    CountsMessage(c.errors, c.warnings)));
}

// Reports of code 1 for every record of a file that holds no 001 anywhere:
// each is of unknown kind and waits in vain for its bibliographic record.
std::string EachLeftOver(const std::string& file, const std::vector<size_t>& lengths) {
  std::string log;
  size_t at = 0;
  for (size_t i = 0; i < lengths.size(); ++i) {
    log += LogReport(static_cast<int>(i + 1), 1, file.substr(at, lengths[i]));
    at += lengths[i];
  }
  EXPECT_LE(file.size() - at, 1u) << "the lengths cover the file";
  return log;
}

}  // namespace

TEST(BrokenFiles, RealFilesFromOtherProjects) {
  std::vector<Case> cases;

  // Three characters: no length field can be read.
  cases.push_back({"stripes-testing__emptyMarc.mrc", Fixture("broken/stripes-testing__emptyMarc.mrc"), {}, true, 0, 0, 0, 0,
                   "", ""});

  // The first length field starts with the letter X.
  const std::string nonDigit = NonNumerics("58 30 31 35 30");
  cases.push_back({"mrrc__e001_record_length_non_digit.bin", Fixture("broken/mrrc__e001_record_length_non_digit.bin"),
                   {nonDigit}, false, 0, 0, 1, 0, "", OnDisk(nonDigit)});

  // A record of 150 characters of which the file holds 100.
  cases.push_back({"mrrc__e005_truncated_record.bin", Fixture("broken/mrrc__e005_truncated_record.bin"), {}, false, 0, 0, 1,
                   0, "", CutShortReport(1)});

  // Base address 99999 in a record of 150: no field lies in the record, so
  // the record is of unknown kind and is left over at the end.
  const std::string pastRecord = Fixture("broken/mrrc__e004_base_address_past_record.bin");
  cases.push_back({"mrrc__e004_base_address_past_record.bin", pastRecord, {}, true, 1, 0, 1, 0, "",
                   LogReport(1, 1, pastRecord)});

  // 1: a 001 "ctrl", record terminator, "number": a bibliographic record
  //    without ISSN and title, rejected with error 8.
  // 2: a 245 whose $a "Split" is followed by a field terminator and "Title":
  //    the subfield ends at the terminator; a title alone, warning 22.
  // 3: a 001 that starts with a record terminator: rejected as 1 was.
  const std::string embedded = Fixture("broken/mrrc-testbed__embedded_terminators.mrc");
  cases.push_back({"mrrc-testbed__embedded_terminators.mrc", embedded, {}, true, 3, 1, 2, 1, "\tSplit \t\n\n",
                   LogReport(1, 8, embedded.substr(0, 50)) + LogReport(2, 22, embedded.substr(50, 71)) +
                       LogReport(3, 8, embedded.substr(121, 49))});

  // The first record lacks its record terminator but its length counts one:
  // it takes the first digit of the next record's length, whose other four
  // characters and the leader's "n" then make a length field with a letter.
  // The first record (a 001 alone) is rejected with error 8 before that.
  const std::string missing = Fixture("broken/mrrc-testbed__missing_terminators.mrc");
  const std::string missingMessage = NonNumerics("30 30 34 38 6e");
  cases.push_back({"mrrc-testbed__missing_terminators.mrc", missing, {missingMessage}, false, 1, 0, 2, 0, "",
                   LogReport(1, 8, missing.substr(0, 50)) + OnDisk(missingMessage)});

  // A record of 50 characters made of leader pieces (base address "100na":
  // no directory), then a length field "047na". The record read is left over.
  const std::string leader = Fixture("broken/mrrc-testbed__truncated_leader.mrc");
  const std::string leaderMessage = NonNumerics("30 34 37 6e 61");
  cases.push_back({"mrrc-testbed__truncated_leader.mrc", leader, {leaderMessage}, false, 1, 0, 2, 0, "",
                   OnDisk(leaderMessage) + LogReport(1, 1, leader.substr(0, 50))});

  // Five records with broken directories (tag of bytes 0xFF 0xFE 0xFD, field
  // length XXXX, a directory shorter than one entry, two fields at the same
  // place, a 001 starting at 99999): none has a 001 that lies in the record,
  // so all five are left over.
  const std::string directory = Fixture("broken/mrrc-testbed__bad_directory.mrc");
  cases.push_back({"mrrc-testbed__bad_directory.mrc", directory, {}, true, 5, 0, 5, 0, "",
                   EachLeftOver(directory, {38, 38, 34, 59, 43})});

  // Eight records of one title without 001, with base addresses 37, 99937,
  // 0, "f0037" and 25, a directory of 13 characters and a field length with
  // bytes above 0x7F; a line feed ends the file. All eight are left over.
  const std::string badRecords = Fixture("broken/pymarc__bad_records.mrc");
  cases.push_back({"pymarc__bad_records.mrc", badRecords, {}, true, 8, 0, 8, 0, "",
                   EachLeftOver(badRecords, {127, 127, 127, 128, 128, 127, 26, 127})});

  // Four library records whose lengths count characters where the third
  // holds UTF-8: its length says 1914, its bytes are 1918. The first two are
  // converted whole (title and 852 $b $h; no 022: warning 22). The third is
  // read 4 bytes short: its title comes whole, but the directory places its
  // 852 four bytes early, at "571" and the field terminator of the field
  // before it, and a field whose first delimiter is a field terminator has
  // no subfields. The next length field is then read from the third record's
  // last bytes: 1f 66 1e 1d and the 0 of the fourth record's length.
  const std::string characters = Fixture("broken/Catmandu-MARC__bu_bibs_first4.mrc");
  const std::string charactersMessage = NonNumerics("1f 66 1e 1d 30");
  cases.push_back({"Catmandu-MARC__bu_bibs_first4.mrc", characters, {charactersMessage}, false, 3, 3, 1, 3,
                   "\tAmerica without the death penalty : \tMUG HV8699.U5 \n\n"
                   "\tImagining Black womanhood : \tMUG HQ1197 \n\n"
                   "\tVichy in the tropics : \t\n\n",
                   LogReport(1, 22, characters.substr(0, 80)) + LogReport(2, 22, characters.substr(2009, 80)) +
                       LogReport(3, 22, characters.substr(4435, 80)) + OnDisk(charactersMessage)});

  for (const Case& c : cases) Expect(c);
}

TEST(BrokenFiles, RecordsBrokenOnPurpose) {
  const std::string bib = BibRecord("12345678", "0028-0836", "Nature");
  const std::string holdings = HoldingsRecord("98765", "12345678");
  const std::string group = "0028-0836\tNature \t" + std::string(kHoldingsColumn) + "\n\n";
  ASSERT_EQ(bib.substr(0, 6), "00096n");
  ASSERT_EQ(BaseAddress(bib), 61u);
  std::vector<Case> cases;

  // Ctrl-Z ends a text file: the bibliographic record is cut short there, the
  // run halts, and the holdings record waiting for it goes unreported. What
  // the Ctrl-Z left unread is said too.
  std::string ctrlZ = bib;
  ctrlZ[70] = '\x1a';
  const std::string unread = "Error 1 : Input ends at a Ctrl-Z at byte " + std::to_string(holdings.size() + 70) + "; " +
                             std::to_string(bib.size() - 71) + " bytes after it not read\r\n";
  cases.push_back({"Ctrl-Z inside a record", holdings + ctrlZ, {unread}, false, 1, 0, 2, 0, "",
                   CutShortReport(2) + OnDisk(unread)});

  // CR LF inside the title reads as one line feed, so the record takes one
  // character more from the file, the first of the next record, whose length
  // field is then read one character late. The title's line break is
  // written as a space (warning 23), keeping the output's row whole.
  const std::string crlf = BibRecord("12345678", "0028-0836", "Nat\r\nure");
  const std::string lateLength = NonNumerics("30 30 39 36 6e");
  cases.push_back({"CR LF inside a record", crlf + bib, {lateLength}, false, 1, 1, 1, 1,
                   "0028-0836\tNat ure \t\n\n", LogReport(1, 23, crlf) + OnDisk(lateLength)});

  // Fields without terminators: the ISSN subfield runs on into the title
  // field's indicators (0028-0836 and 10 make ten digits, an ISSN of ten),
  // and the subfields are read on into the title field's $a, which the ISSN
  // item takes as well: Nature does not normalise, error 11, kept as it is.
  const std::string unterminated = BuildRecord(
      {Control("001", "12345678"), Raw("022", "  \x1f" "a0028-0836"), Raw("245", "10\x1f" "aNature")});
  cases.push_back({"fields without terminators", unterminated, {}, true, 1, 1, 1, 0,
                   "0028083610\tNature \t\n\nNature\tNature \t\n\n", LogReport(1, 11, unterminated)});

  // The directory's own terminator is not needed to walk it.
  std::string noTerminator = bib;
  noTerminator[60] = ' ';
  cases.push_back({"directory without terminator", holdings + noTerminator, {}, true, 2, 1, 0, 0, group, ""});

  // Base address past the end: no field lies in the record, so it is of
  // unknown kind; the next bibliographic record takes the holdings record
  // before it and reports it with error 6.
  std::string basePast = bib;
  PutDigits(basePast, 12, 5, 99999);
  cases.push_back({"base address past the end", holdings + basePast + bib, {}, true, 3, 1, 1, 0, group,
                   LogReport(2, 6, basePast)});

  // A field placed or sized past the end is passed over and reported (error
  // 19): without its title the record has an ISSN only (warning 29), without
  // its ISSN a title only (warning 22).
  std::string titlePast = bib;
  PutDigits(titlePast, DirEntry(2) + 7, 5, 99990);
  cases.push_back({"title field placed past the end", titlePast, {}, true, 1, 1, 1, 1, "0028-0836\t\t\n\n",
                   LogReport(1, 19, titlePast) + LogReport(1, 29, titlePast)});
  std::string issnPast = bib;
  PutDigits(issnPast, DirEntry(1) + 3, 4, 9999);
  cases.push_back({"ISSN field longer than the record", issnPast, {}, true, 1, 1, 1, 1, "\tNature \t\n\n",
                   LogReport(1, 19, issnPast) + LogReport(1, 22, issnPast)});

  // Bytes 0x80 to 0xFF: no digits of an ISSN, but parts of characters that
  // trimming keeps.
  const std::string eightBit = BuildRecord({Control("001", "12345678"),
                                            Data("022", ' ', ' ', {{'a', "\xb0 0028-0836 \xff"}}),
                                            Data("245", '1', '0', {{'a', " \xc3\xa9t\xc3\xa9 \x80\x1b"}})});
  cases.push_back({"bytes above 0x7F", eightBit, {}, true, 1, 1, 0, 0,
                   "0028-0836\t\xc3\xa9t\xc3\xa9 \x80 \t\n\n", ""});

  // 500 holdings records fill the pending table exactly; no bibliographic
  // record follows, so each is reported at the end under its own number.
  std::string pending;
  std::string leftOver;
  for (int i = 1; i <= 500; ++i) {
    const std::string record = HoldingsRecord(std::to_string(i), "12345678");
    pending += record;
    leftOver += LogReport(i, 1, record);
  }
  cases.push_back({"500 holdings records without their bibliographic record", pending, {}, true, 500, 0, 500, 0, "",
                   leftOver});

  for (const Case& c : cases) Expect(c);
}
