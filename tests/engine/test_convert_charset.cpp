// The characters a conversion writes: the records' own bytes by default,
// UTF-8 or code page 1252 when asked, through ConvertEx and holdout.cfg.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "convert_harness.h"
#include "record_builder.h"

using namespace zeb::test;

namespace {

// A bibliographic record with leader/09 `coding`, an ISSN and a title.
std::string Bib(char coding, std::string_view control, std::string_view title) {
  // The title is passed as raw bytes, so a case can hold MARC-8, malformed UTF-8 or decomposed
  // UTF-8 text exactly as the record would carry it.
  std::string record = BuildRecord({Control("001", control), Data("022", ' ', ' ', {{'a', "0028-0836"}}),
                                    Data("245", '1', '0', {{'a', std::string(title)}})});
  // Index 9 is leader/09, the MARC 21 character coding scheme: the cases use ' ' for MARC-8 and
  // 'a' for UTF-8. It is set after building because the leader is the record's first 24 bytes, so
  // this byte always lies inside it.
  record[9] = coding;
  return record;
}

// Its output line, as the file holds it.
std::string Line(std::string_view title) { return "0028-0836\t" + std::string(title) + " \t\r\n\r\n"; }

// Only the charset option is set. With no files given, no holdout.cfg exists, so a config key can
// only take part when a test passes one.
RunResult Convert(std::string_view input, uint32_t charset, std::initializer_list<LoadedEngine::File> files = {}) {
  return ConvertAndCollect(input, {.charset = charset}, files);
}

// The closing messages between the end message and the counts.
std::vector<std::string> Between(const std::vector<std::string>& messages) {
  // Keeps the messages strictly after the first "Conversion complete" message and before the first
  // "Errors " message. If no end message arrives, the result is empty. For example, {underway,
  // "Conversion complete…", "Characters not in the code page 2\r\n", "Errors…"} gives just the
  // middle message.
  std::vector<std::string> between;
  bool ended = false;
  for (const std::string& m : messages) {
    if (m.starts_with("Errors ")) break;
    if (ended) between.push_back(m);
    // `ended` is set after the push, so the end message itself is never collected.
    ended = ended || m.starts_with("Conversion complete");
  }
  return between;
}

// Matches a whole message, trailing CR LF included.
bool Said(const RunResult& run, std::string_view message) {
  return std::find(run.messages.begin(), run.messages.end(), message) != run.messages.end();
}

// Matches any message that contains `part`, for texts whose surroundings vary.
bool SaidWith(const RunResult& run, std::string_view part) {
  return std::any_of(run.messages.begin(), run.messages.end(),
                     [&](const std::string& m) { return m.find(part) != std::string::npos; });
}

// The three settings the engine names. The unknown-setting test uses the bare value 3, which the
// engine reports as none of them.
constexpr uint32_t kAsRead = ZEB_CHARSET_AS_READ;
constexpr uint32_t kUtf8 = ZEB_CHARSET_UTF8;
constexpr uint32_t kCp1252 = ZEB_CHARSET_CP1252;

TEST(ConvertCharset, TitlesInEachSetting) {
  struct Case {
    const char* name;
    char coding;
    std::string_view title;
    uint32_t charset;
    std::string_view written;
    std::vector<std::string> closing;
  };
  // Every case also expects zero errors and warnings: replacing or re-reading characters is
  // reported only through the closing messages. In code page 1252 the "not in the code page" count
  // is listed even when it is 0. In the 1252 case with two letters the page lacks, each is written
  // as one '?' and the count is 2.
  const Case cases[] = {
      // The default writes the bytes as they stand, whatever they are.
      {"as_read_marc8", ' ', "Le P\xE1" "ere Antoine", kAsRead, "Le P\xE1" "ere Antoine", {}},
      {"as_read_bad_utf8", 'a', "P\xE8re", kAsRead, "P\xE8re", {}},
      {"marc8_to_utf8", ' ', "Le P\xE1" "ere Antoine", kUtf8, "Le Père Antoine", {}},
      {"marc8_cyrillic_to_utf8", ' ', "\x1B(NWOJNA", kUtf8, "война", {}},
      {"marc8_to_cp1252", ' ', "Le P\xE1" "ere Antoine", kCp1252, "Le P\xE8re Antoine",
       {"Characters not in the code page 0\r\n"}},
      {"cp1252_lacks_letters", ' ', "\xA1\xE2" "od\xE2z", kCp1252, "?\xF3" "d?", {"Characters not in the code page 2\r\n"}},
      {"utf8_to_form_c", 'a', "Pe\xCC\x80re", kUtf8, "Père", {}},
      {"utf8_checked", 'a', "P\xE8re", kUtf8, "P\xEF\xBF\xBDre", {"Characters that could not be read 1\r\n"}},
      {"marc8_unknown_byte", ' ', "a\xA0" "b", kUtf8, "a\xEF\xBF\xBD" "b", {"Characters that could not be read 1\r\n"}},
      {"marc8_that_is_utf8", ' ', "Le Père Antoine", kUtf8, "Le Père Antoine",
       {"Records marked MARC-8 read as UTF-8 1\r\n"}},
  };
  for (const auto& c : cases) {
    // Each case is one bibliographic record with control number "1", converted on its own.
    const RunResult run = Convert(Bib(c.coding, "1", c.title), c.charset);
    EXPECT_EQ(run.output, Line(c.written)) << c.name;
    EXPECT_EQ(Between(run.messages), c.closing) << c.name;
    EXPECT_EQ(run.messages.back(), CountsMessage(0, 0)) << c.name;
  }
}

TEST(ConvertCharset, HoldingsStatementsAndLogLinesOncePerFieldAndRecord) {
  // Holdings whose 866 has an unknown byte in $a and in $z, and a character
  // code page 1252 lacks in both; the 866 is taken by two items.
  std::string holdings = BuildRecord({Control("001", "9"), Control("004", "1"),
                                      Data("852", ' ', ' ', {{'a', "DLC"}, {'h', "QH1"}}),
                                      Data("866", '4', '0', {{'a', "v.1\xA0 \xB1"}, {'z', "Lacks v.5\xA0 \xB1"}})});
  // The holdings record comes first and is record 1, so its field-level line is logged under
  // record 1. Record 3's title alone holds characters the page lacks.
  const std::string input = holdings + Bib(' ', "1", "Nature") + Bib(' ', "2", "\xA1\xA1");
  ConvertHarness h({{"holdings.dat", LinkFlagTable(1)}});
  h.Convert(input, {.charset = kCp1252});
  // Each of the two unreadable bytes becomes U+FFFD and is then written as '?', like the
  // characters the page lacks. The two subfields give four '?', and record 3 gives two more.
  EXPECT_EQ(h.Output(), "0028-0836\tNature \tDLC QH1 v.1? ? Lacks v.5? ?\\n\r\n\r\n" + Line("??"));
  // Exactly one line per field for unreadable bytes and one per record for missing characters,
  // however many characters each holds.
  EXPECT_TRUE(h.Log().starts_with(OnDisk("Record 1 field 866 : characters that could not be read written as U+FFFD\n\n"
                            "Record 1 : characters not in the code page written as ?\n\n"
                            "Record 3 : characters not in the code page written as ?\n\nConversion complete")))
      << h.Log();
  // Two unreadable bytes are counted, and six characters not in the page, the U+FFFD replacements
  // among them.
  EXPECT_EQ(Between(h.messages),
            (std::vector<std::string>{"Characters that could not be read 2\r\n", "Characters not in the code page 6\r\n"}));
}

TEST(ConvertCharset, AFieldIsConvertedFromItsFirstSubfieldThatIsNotPlain) {
  // The 866's $a and $z; what is not plain in one of them, or nothing.
  struct Case {
    const char* name;
    std::string a;
    std::string z;
    std::string written;
  };
  // The "escape" case shows that an escape sequence set in $a still applies to the bytes of $z.
  // The field is read as one text from the first subfield that is not plain.
  const Case cases[] = {
      {"plain", "v.1", "Lacks v.2", "v.1 Lacks v.2"},
      {"mark in the first", "v.1 P\xE1" "ere", "Lacks v.2", "v.1 Père Lacks v.2"},
      {"mark in the last", "v.1", "Lacks \xE2" "etudes", "v.1 Lacks études"},
      {"escape that holds for the next", "v.1 \x1B(N", "WOJNA", "v.1 война"},
      {"letter as the field's last byte", "v.1-v.12345678901234567890", "Lacks \xB2", "v.1-v.12345678901234567890 Lacks ø"},
      {"character's lossless form", "v.1", "Lacks &#x2113;", "v.1 Lacks ℓ"},
      {"control character only", "v.1", "Lacks\x01v.2", "v.1 Lacks\x01v.2"},
  };
  for (const Case& c : cases) {
    const std::string holdings = BuildRecord({Control("001", "9"), Control("004", "1"),
                                              Data("852", ' ', ' ', {{'a', "DLC"}, {'h', "QH1"}}),
                                              Data("866", '4', '0', {{'a', c.a}, {'z', c.z}})});
    // A fresh harness for each case, so no output or loaded table carries over between cases.
    ConvertHarness h({{"holdings.dat", LinkFlagTable(1)}});
    h.Convert(holdings + Bib(' ', "1", "Nature"), {.charset = kUtf8});
    // The holdings column is 852 $a and $h, then the 866 text, ended by a literal backslash-n.
    EXPECT_EQ(h.Output(), "0028-0836\tNature \tDLC QH1 " + c.written + "\\n\r\n\r\n") << c.name;
  }
}

TEST(ConvertCharset, AnIssnFieldLogsWhatItCouldNotReadBeforeItsBadIssn) {
  // "1234" is an ISSN the engine rejects with error 11. The byte in $y cannot be read as MARC-8.
  const std::string record = BuildRecord({Control("001", "1"), Data("022", ' ', ' ', {{'a', "1234"}, {'y', "\xA0"}}),
                                          Data("245", '1', '0', {{'a', "Nature"}})});
  const RunResult run = Convert(record, kUtf8);
  const size_t unreadable = run.log.find("field 022 : characters that could not be read");
  // ASSERT stops the test when either line is missing, so EXPECT_LT only ever compares positions
  // that were found.
  ASSERT_NE(unreadable, std::string::npos) << run.log;
  const size_t badIssn = run.log.find("Record 1 invalid : error 11");
  ASSERT_NE(badIssn, std::string::npos) << run.log;
  EXPECT_LT(unreadable, badIssn) << run.log;
}

TEST(ConvertCharset, Utf8MarkedMarc8IsToldOnceAndCounted) {
  // Records 1 and 2 carry UTF-8 text under a MARC-8 mark; record 3 is true MARC-8.
  const RunResult run = Convert(Bib(' ', "1", "Père") + Bib(' ', "2", "Noël") + Bib(' ', "3", "P\xE1" "ere"), kUtf8);
  // The third record is still decoded from MARC-8, so the switch to UTF-8 is made record by
  // record, not for the rest of the run.
  EXPECT_EQ(run.output, Line("Père") + Line("Noël") + Line("Père"));
  // Only the first such record is logged; the closing count still covers both.
  EXPECT_TRUE(run.log.starts_with(
      OnDisk("Record 1 : marked MARC-8, but its text is UTF-8: records like it are read as UTF-8\n\nConversion complete")))
      << run.log;
  EXPECT_EQ(Between(run.messages), std::vector<std::string>{"Records marked MARC-8 read as UTF-8 2\r\n"});
}

TEST(ConvertCharset, LogLinesShowTheRecordTextConverted) {
  // Without an ISSN, warning 22 shows the record's first 80 characters,
  // which in a record this short reach its title.
  const std::string record = BuildRecord({Control("001", "1"), Data("245", ' ', ' ', {{'a', "\xE2" "e"}})});
  // Under 80 bytes, the first 80 characters of the record include the whole 245.
  ASSERT_LT(record.size(), 80u);
  const RunResult run = Convert(record, kUtf8);
  EXPECT_NE(run.log.find("Record 1 : warning 22"), std::string::npos) << run.log;
  // The 245 as the log shows it: subfield delimiter, code a, the letter in UTF-8, field
  // terminator.
  EXPECT_NE(run.log.find("\x1F" "a\xC3\xA9\x1E"), std::string::npos) << run.log;
  // The raw MARC-8 byte must appear nowhere in the log.
  EXPECT_EQ(run.log.find('\xE2'), std::string::npos) << run.log;
}

TEST(ConvertCharset, XmlRecordsAreNeverReadAsMarc8) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<collection xmlns=\"http://www.loc.gov/MARC21/slim\"><record>"
      "<leader>00000nas  2200000   4500</leader>"
      "<controlfield tag=\"001\">1</controlfield>"
      "<datafield tag=\"022\" ind1=\" \" ind2=\" \"><subfield code=\"a\">0028-0836</subfield></datafield>"
      "<datafield tag=\"245\" ind1=\"1\" ind2=\"0\"><subfield code=\"a\">Pe\xCC\x80re &amp;#x41;</subfield></datafield>"
      "</record></collection>\n";
  // The decomposed letter is composed, and "&amp;#x41;" is written as the literal "&#x41;". In XML
  // it is not taken as a character reference, as MARC text is in the lossless-form case.
  EXPECT_EQ(Convert(xml, kUtf8).output, Line("Père &#x41;"));
  // Code page 1252 writes the same composed letter as one byte.
  EXPECT_EQ(Convert(xml, kCp1252).output, Line("P\xE8re &#x41;"));
}

// XML in a single-byte code page the parser does not know by itself.
std::string XmlIn(std::string_view encoding, std::string_view title) {
  // Unlike the XML above, there is no collection element and no namespace. The title bytes are
  // inserted raw, in the declared encoding.
  return "<?xml version=\"1.0\" encoding=\"" + std::string(encoding) +
         "\"?>\n<record><leader>00000nas  2200000   4500</leader><controlfield tag=\"001\">1</controlfield>"
         "<datafield tag=\"022\" ind1=\" \" ind2=\" \"><subfield code=\"a\">0028-0836</subfield></datafield>"
         "<datafield tag=\"245\" ind1=\"1\" ind2=\"0\"><subfield code=\"a\">" +
         std::string(title) + "</subfield></datafield></record>\n";
}

TEST(ConvertCharset, XmlInWindowsAndIsoCodePagesIsRead) {
  EXPECT_EQ(Convert(XmlIn("windows-1252", "P\xE8re \x80"), kAsRead).output, Line("Père €"));
  EXPECT_EQ(Convert(XmlIn("ISO-8859-15", "P\xE8re \xA4"), kAsRead).output, Line("Père €"));
  EXPECT_EQ(Convert(XmlIn("windows-1251", "\xC2\xEE\xE9\xED\xE0"), kUtf8).output, Line("Война"));
  // A byte the page lacks, and a page nobody knows, stop the run as XML
  // that is not well-formed does.
  const RunResult undefined = Convert(XmlIn("windows-1252", "P\x81re"), kAsRead);
  EXPECT_EQ(undefined.output, "");
  EXPECT_TRUE(SaidWith(undefined, "XML not well-formed at line 2"));
  const RunResult unknown = Convert(XmlIn("x-klingon", "Pere"), kAsRead);
  EXPECT_TRUE(SaidWith(unknown, "unknown encoding"));
}

TEST(ConvertCharset, AnUnknownSettingRunsNothing) {
  // Only the error message is given: no underway message, no end message and no counts.
  const RunResult run = Convert(Bib(' ', "1", "Nature"), 3);
  EXPECT_EQ(run.messages, std::vector<std::string>{"Error 1 : Unknown characters setting 3\r\n"});
}

TEST(ConvertCharset, ConfigKeyCSetsARunThatAsksForTheRecordsOwn) {
  const std::string input = Bib(' ', "1", "P\xE1" "ere");
  {
    // The config name "UTF-8" is reported in lower case. It applies only because the caller asked
    // for the records' own bytes.
    const RunResult run = Convert(input, kAsRead, {{"holdout.cfg", "C:UTF-8\r\n"}});
    EXPECT_EQ(run.output, Line("Père"));
    EXPECT_TRUE(Said(run, "Characters in the output set to utf-8 by config file\r\n"));
  }
  {
    // The caller's own choice stands.
    const RunResult run = Convert(input, kCp1252, {{"holdout.cfg", "C:utf-8\r\n"}});
    // The caller's code page 1252 is used, and the key is not applied.
    EXPECT_EQ(run.output, Line("P\xE8re"));
  }
}

// A name key C does not know refuses the run, as key F's does, whatever the
// caller asks for: nothing is read or written.
TEST(ConvertCharset, ConfigKeyCNamingNoSettingRunsNothing) {
  const std::string input = Bib(' ', "1", "P\xE1" "ere");
  // Neither name is accepted by key C, and each is tried with both caller settings. The run is
  // refused even when the caller's own choice would outrank the key.
  for (const char* name : {"latin1", "utf8"}) {
    for (uint32_t charset : {kAsRead, kCp1252}) {
      SCOPED_TRACE(std::string(name) + " " + std::to_string(charset));
      const RunResult run = Convert(input, charset, {{"holdout.cfg", std::string("C:") + name + "\r\n"}});
      // ASSERT keeps back() from being called on an empty list.
      ASSERT_FALSE(run.messages.empty());
      EXPECT_EQ(run.messages.back(),
                std::string("Unknown characters setting :") + name + ": specified by config file\r\n");
      // No underway message, so the run never started.
      EXPECT_EQ(std::count(run.messages.begin(), run.messages.end(), UnderwayMessage()), 0);
      EXPECT_EQ(run.output, "");
    }
  }
}

}  // namespace
