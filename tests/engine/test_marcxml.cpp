// MARC records in XML go the road exchange records go: a document converts
// to exactly the output, log and messages that its records written as an
// exchange file give. Bad documents stop with the place and the reason;
// records that no exchange record can hold are logged and skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <expat.h>

#include "convert_harness.h"
#include "joined.h"
#include "record_builder.h"
#include "scratch_folder.h"
#include "utf16.h"

#ifndef _WIN32
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using namespace zeb::test;

namespace {

RunResult Convert(const std::string& input, int link = 1) {
  return ConvertAndCollect(input, {}, {{"holdings.dat", LinkFlagTable(link)}});
}

void ExpectSame(const RunResult& xml, const RunResult& iso) {
  EXPECT_EQ(xml.messages, iso.messages);
  EXPECT_EQ(xml.output, iso.output);
  EXPECT_EQ(xml.log, iso.log);
}

const std::string kSlim = kMarcXmlSlim;

// A holdings record, its bibliographic record, and a second pair: one group
// with a line of output each, and a title-only warning on the way.
const std::string kHoldings1 = HoldingsRecord("h1", "b1");
const std::string kBib1 = BibRecord("b1", "0028-0836", "Nature & science <weekly>");
const std::string kHoldings2 = HoldingsRecord("h2", "b2");
const std::string kBib2 = BibRecord("b2", "", "Revue d'\xC3\xA9tudes");
const std::string kIso = kHoldings1 + kBib1 + kHoldings2 + kBib2;
std::string XmlRecords(const std::string& prefix = "") {
  return XmlRecord(kHoldings1, prefix) + XmlRecord(kBib1, prefix) + XmlRecord(kHoldings2, prefix) +
         XmlRecord(kBib2, prefix);
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

TEST(MarcXml, EveryFormOfTheDocumentGivesWhatTheExchangeFileGives) {
  const std::string records = XmlRecords();
  // The bibliographic title as ISO-8859-1 bytes.
  const std::string latin1 = Replace(records, "\xC3\xA9", "\xE9");
  const struct {
    const char* name;
    std::string xml;
  } forms[] = {
      {"default namespace", Collection(records)},
      {"prefix", "<marc:collection xmlns:marc=\"" + kSlim + "\">" + XmlRecords("marc:") + "</marc:collection>"},
      {"no namespace at all", "<collection>" + records + "</collection>"},
      {"MARCXchange", "<collection xmlns=\"info:lc/xmlns/marcxchange-v2\">" + records + "</collection>"},
      {"byte-order mark, blanks and CR LF before it",
       "\xEF\xBB\xBF \r\n\t<collection xmlns=\"" + kSlim + "\">\r\n" + Replace(records, "\n", "\r\n") + "</collection>"},
      {"comments and processing instructions",
       "<?xml version=\"1.0\"?><!-- export --><?xml-stylesheet href=\"a.xsl\"?><collection xmlns=\"" + kSlim +
           "\"><!-- first -->" + Replace(records, "<leader>", "<!-- x --><leader>") + "</collection>"},
      {"character references and CDATA",
       Collection(Replace(Replace(records, "Nature &amp;", "&#x4E;ature &#38;"), "&lt;weekly&gt;",
                          "<![CDATA[<weekly>]]>"))},
      {"entities of the document's own",
       Collection(Replace(records, "Nature ", "&nat; "), "UTF-8", "<!DOCTYPE collection [<!ENTITY nat \"Nature\">]>")},
      {"ISO-8859-1", Collection(latin1, "ISO-8859-1")},
      {"UTF-16 little-endian", Utf16(Collection(records, "UTF-16"), false)},
      {"UTF-16 big-endian", Utf16(Collection(records, "UTF-16"), true)},
      {"OAI-PMH response",
       "<OAI-PMH xmlns=\"http://www.openarchives.org/OAI/2.0/\"><ListRecords>"
       "<record><header><identifier>a</identifier></header><metadata>" +
           Replace(XmlRecord(kHoldings1), "<record>", "<record xmlns=\"" + kSlim + "\">") +
           "</metadata></record><record><metadata>" +
           Replace(XmlRecord(kBib1) + XmlRecord(kHoldings2) + XmlRecord(kBib2), "<record>",
                   "<record xmlns=\"" + kSlim + "\">") +
           "</metadata></record></ListRecords></OAI-PMH>"},
      {"elements of other kinds inside a record",
       Collection(Replace(records, "<leader>", "<note>ignored <leader>x</leader></note><leader>"))},
  };
  const RunResult iso = Convert(kIso);
  for (const auto& form : forms) {
    SCOPED_TRACE(form.name);
    ExpectSame(Convert(form.xml), iso);
  }
}

const std::string kNoRecords = "Error; no MARC records found in the XML document\r\n";

// What a run says of a document that holds no MARC record: the document's
// fault, counted as an error; the run itself is complete.
void ExpectNoRecords(const RunResult& xml) {
  EXPECT_EQ(xml.messages, RunMessages({kNoRecords}, true, 0, 0, 1, 0));
  EXPECT_EQ(xml.log, OnDisk(kNoRecords + EndMessage(true, 0, 0) + CountsMessage(1, 0)));
  EXPECT_EQ(xml.output, "");
}

TEST(MarcXml, ALoneRecordConvertsAsItsExchangeFileAndAnEmptyDocumentSaysItHasNone) {
  ExpectSame(Convert("<record xmlns=\"" + kSlim + "\">" + XmlRecord(kBib1).substr(8)), Convert(kBib1));
  for (const char* empty : {"<collection xmlns=\"http://www.loc.gov/MARC21/slim\"/>", "<collection></collection>",
                            "<marc:collection xmlns:marc=\"http://www.loc.gov/MARC21/slim\">\n</marc:collection>"}) {
    SCOPED_TRACE(empty);
    ExpectNoRecords(Convert(empty));
  }
}

// A record element is a MARC record by its own name and content, whatever
// other elements declare: in a MARC namespace, or without a namespace and
// starting with a leader or field without one either.
TEST(MarcXml, ARecordElementCountsByItsOwnNamespaceOrFirstChild) {
  const std::string records = XmlRecords();
  const std::string schema =
      " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"urn:x marc.xsd\"";
  const struct {
    const char* name;
    std::string xml;
    bool counts;
  } cases[] = {
      {"unqualified records beside a schema location", "<collection" + schema + ">" + records + "</collection>", true},
      {"unqualified records beside a foreign default namespace on a wrapper",
       "<w:wrap xmlns:w=\"urn:wrapper\"><collection>" + records + "</collection></w:wrap>", true},
      {"older MARCXchange namespace",
       "<collection xmlns=\"http://www.bs.dk/standards/MarcXchange\">" + records + "</collection>", true},
      {"a wrapper's unqualified records around unqualified MARC records",
       "<list><record><header>a</header><metadata>" + XmlRecord(kHoldings1) + XmlRecord(kBib1) +
           "</metadata></record><record><metadata>" + XmlRecord(kHoldings2) + XmlRecord(kBib2) +
           "</metadata></record></list>",
       true},
      {"first child another element",
       "<collection>" + Replace(records, "<leader>", "<note/><leader>") + "</collection>", false},
      {"first child a leader in a foreign namespace",
       "<collection xmlns:x=\"urn:x\">" +
           Replace(Replace(records, "<leader>", "<x:leader>"), "</leader>", "</x:leader>") + "</collection>",
       false},
      {"records in a foreign namespace", "<collection xmlns=\"urn:x\">" + records + "</collection>", false},
      {"records without children", "<collection><record/><record> </record></collection>", false},
  };
  const RunResult iso = Convert(kIso);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.counts)
      ExpectSame(Convert(c.xml), iso);
    else
      ExpectNoRecords(Convert(c.xml));
  }
}

// The leader written describes the directory written, whatever the
// document's leader says there: a record reported in the log shows it.
TEST(MarcXml, TheLeaderDescribesTheDirectoryWritten) {
  const std::string xml = XmlRecord(kHoldings1);
  const size_t map = xml.find("4500</leader>");
  ASSERT_NE(map, std::string::npos);
  for (const char* written : {"45 0", "    ", "9999"}) {
    SCOPED_TRACE(written);
    // Holdings without their bibliographic record: reported with their text.
    ExpectSame(Convert(Collection(std::string(xml).replace(map, 4, written))), Convert(kHoldings1));
  }
}

// A run that halts (here: more records waiting than the pending table
// holds) stops reading there, as with the exchange file; what follows,
// even a fault of the document, is not read.
TEST(MarcXml, AHaltedRunReadsNoFurther) {
  std::string iso;
  std::string xml;
  for (int i = 0; i < 501; ++i) {
    const std::string holdings = HoldingsRecord(Joined({"h", std::to_string(i)}), "b1");
    iso += holdings;
    xml += XmlRecord(holdings);
  }
  const RunResult expected = Convert(iso + kBib1);
  ASSERT_NE(expected.messages[expected.messages.size() - 2].find("interrupted"), std::string::npos);
  ExpectSame(Convert(Collection(xml + XmlRecord(kBib1))), expected);
  ExpectSame(Convert("<collection>" + xml + XmlRecord(kBib1) + "<record>&nope;"), expected);
}

// Indicators left out or empty are blanks, as an exchange record carries
// them; the same record with blanks is what they stand for.
TEST(MarcXml, MissingIndicatorsAreBlanks) {
  const std::string xml = Replace(Replace(XmlRecord(kBib1), "ind1=\"1\"", "ind1=\"\""), "ind2=\"0\"", "");
  const std::string iso = BibRecord("b1", "0028-0836", "Nature & science <weekly>");
  std::string blanks = iso;
  const size_t title = blanks.find(std::string(1, kFieldEnd) + "10" + kSubfield + "aNature");
  ASSERT_NE(title, std::string::npos);
  blanks.replace(title + 1, 2, "  ");
  ExpectSame(Convert(Collection(xml)), Convert(blanks));
}

// Records that no exchange record can hold: each is logged with code 17 and
// the reason, counted as an error, and the records around it convert.
TEST(MarcXml, RecordsThatCannotBeExchangeRecordsAreLoggedAndSkipped) {
  const std::string good = XmlRecord(kHoldings1) + XmlRecord(kBib1);
  const std::string longValue(9990, 'x');
  const std::string bigRecord = [&] {
    std::string fields;
    for (int i = 0; i < 11; ++i)
      fields += "<datafield tag=\"500\" ind1=\" \" ind2=\" \"><subfield code=\"a\">" + longValue +
                "</subfield></datafield>";
    return "<record><leader>00000nas a2200000 a 4500</leader>" + fields + "</record>";
  }();
  const struct {
    const char* name;
    std::string record;
    std::string reason;
  } cases[] = {
      {"no leader", Replace(XmlRecord(kBib2), "<leader>00000nas  2200000   4500</leader>", ""), "no leader"},
      {"short leader", Replace(XmlRecord(kBib2), "<leader>0", "<leader>"),
       "leader of 23 characters: 0000nas  2200000   4500"},
      {"long leader", Replace(XmlRecord(kBib2), "<leader>0", "<leader>00"),
       "leader of more than 24 characters: 000000nas  2200000   4500"},
      {"two-character tag", Replace(XmlRecord(kBib2), "tag=\"245\"", "tag=\"24\""), "tag \"24\" not three characters"},
      {"tag left out", Replace(XmlRecord(kBib2), "tag=\"001\"", ""), "tag \"\" not three characters"},
      {"subfield without a code", Replace(XmlRecord(kBib2), "code=\"a\"", "code=\"\""), "subfield without a code"},
      {"subfield code of two characters", Replace(XmlRecord(kBib2), "code=\"a\"", "code=\"ab\""),
       "subfield code \"ab\" not one ASCII character"},
      {"subfield code of two bytes", Replace(XmlRecord(kBib2), "code=\"a\"", "code=\"\xC3\xA9\""),
       "subfield code \"\xC3\xA9\" not one ASCII character"},
      {"first indicator of two characters", Replace(XmlRecord(kBib2), "ind1=\"1\"", "ind1=\"10\""),
       "indicator \"10\" not one ASCII character"},
      {"second indicator of two characters", Replace(XmlRecord(kBib2), "ind2=\"0\"", "ind2=\"0 \""),
       "indicator \"0 \" not one ASCII character"},
      {"field too long for its directory entry",
       "<record><leader>00000nas a2200000 a 4500</leader><datafield tag=\"500\" ind1=\" \" ind2=\" \">"
       "<subfield code=\"a\">" + std::string(9996, 'y') + "</subfield></datafield></record>",
       "field 500 longer than 9999 bytes"},
      {"record longer than 99999 bytes", bigRecord, "record longer than 99999 bytes"},
  };
  // The good records before and after, alone.
  const RunResult expected = Convert(kHoldings1 + kBib1 + kHoldings1 + kBib1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.record, XmlRecord(kBib2));
    const RunResult xml = Convert(Collection(good + c.record + good));
    // Record 3 is the bad one; the rest is the good records' run, counted
    // one more error and one more record number along.
    const std::string report = OnDisk("Record 3 invalid : error 17\n" + c.reason.substr(0, 80) + "\n\n");
    EXPECT_NE(xml.log.find(report), std::string::npos) << xml.log;
    EXPECT_EQ(xml.output, expected.output);
    EXPECT_EQ(xml.messages.back(), CountsMessage(1, 0));
    EXPECT_EQ(xml.messages[xml.messages.size() - 2], EndMessage(true, 4, 2));
  }
}

// A bibliographic record of exactly `bytes` bytes: its title, then notes
// of 9000 bytes, then one that fills it (a note's entry and its five bytes
// around the value count too).
std::string RecordOfBytes(size_t bytes) {
  std::vector<Field> fields = {Control("001", "b9"), Data("245", '1', '0', {{'a', "Big"}})};
  constexpr size_t kAroundNote = kEntryLength + 5;
  size_t now = BuildRecord(fields).size();
  while (now + 9000 + kAroundNote + 100 < bytes) {
    fields.push_back(Data("500", ' ', ' ', {{'a', std::string(9000, 'n')}}));
    now += 9000 + kAroundNote;
  }
  fields.push_back(Data("500", ' ', ' ', {{'a', std::string(bytes - now - kAroundNote, 'm')}}));
  return BuildRecord(fields);
}

// The longest record the exchange form holds is 99,999 bytes: one of that
// length or a few less converts from XML as the exchange record does; one
// byte more is refused.
TEST(MarcXml, RecordsUpToTheLongestExchangeRecordConvert) {
  for (size_t bytes : {99'987u, 99'988u, 99'995u, 99'999u}) {
    SCOPED_TRACE(bytes);
    const std::string iso = RecordOfBytes(bytes);
    ASSERT_EQ(iso.size(), bytes);
    ExpectSame(Convert(Collection(XmlRecord(iso))), Convert(iso));
  }
  // One more character in the last note.
  std::string tooLong = XmlRecord(RecordOfBytes(99'999));
  const size_t note = tooLong.find(">m");
  ASSERT_NE(note, std::string::npos);
  tooLong.insert(note + 1, "m");
  const RunResult xml = Convert(Collection(tooLong));
  EXPECT_NE(xml.log.find(OnDisk("Record 1 invalid : error 17\nrecord longer than 99999 bytes\n\n")), std::string::npos)
      << xml.log;
}

// expat's byte index and counts have 64 bits as the engine declares them,
// and as the library linked in was built: a document over 2 GiB is read to
// its end on Windows too. A library built without XML_LARGE_SIZE has them
// as a long, which has 64 bits only where a long does.
TEST(MarcXml, ExpatsByteIndexHas64Bits) {
  EXPECT_EQ(sizeof(XML_Index), 8u);
  EXPECT_EQ(sizeof(XML_Size), 8u);
  bool largeSize = false;
  for (const XML_Feature* f = XML_GetFeatureList(); f->feature != XML_FEATURE_END; ++f)
    largeSize = largeSize || f->feature == XML_FEATURE_LARGE_SIZE;
  EXPECT_TRUE(largeSize || sizeof(long) >= 8) << "the library's index is a 32-bit long";
#ifdef _WIN32
  EXPECT_TRUE(largeSize) << "expat for Windows must be built with XML_LARGE_SIZE";
#endif
}

std::string Terminated(int line, int column, const std::string& reason) {
  return "Error; XML not well-formed at line " + std::to_string(line) + " column " + std::to_string(column) + ": " +
         reason + ". Processing terminated\r\n\r\n";
}

// A document that is not well-formed stops the run where the fault is, with
// its place and the parser's reason; what came before it is converted, and
// records still waiting are reported as at any interrupted end.
TEST(MarcXml, ADocumentThatIsNotWellFormedStopsWithWhereAndWhy) {
  const std::string head = "<collection>\n" + XmlRecord(kHoldings1) + XmlRecord(kBib1);
  const int next = static_cast<int>(std::count(head.begin(), head.end(), '\n')) + 1;  // the line after it
  const struct {
    const char* name;
    std::string xml;
    std::string message;
    int processed;
  } cases[] = {
      {"end tag of another element", head + "<record><leader>x</record>", Terminated(next, 20, "mismatched tag"), 2},
      {"document cut short", head + XmlRecord(kHoldings2), Terminated(next + 14, 1, "no element found"), 3},
      {"text after the document", head + "</collection>\n<collection/>", Terminated(next + 1, 1, "junk after document element"), 2},
      {"undefined entity", head + "<record>&nope;</record>", Terminated(next, 9, "undefined entity"), 2},
      {"byte that is not UTF-8", head + "<record>\xFF</record></collection>", Terminated(next, 9, "not well-formed (invalid token)"), 2},
      {"external entity", "<!DOCTYPE c [<!ENTITY ext SYSTEM \"/etc/passwd\">]>\n" + head + "<record>&ext;</record>",
       Terminated(next + 1, 9, "error in processing external entity reference"), 2},
      {"entity declared outside the document",
       "<!DOCTYPE c SYSTEM \"marc.dtd\">\n" + head + "<record>&ext;</record>",
       Terminated(next + 1, 14, "entity \"ext\" is not declared in the document"), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult xml = Convert(c.xml);
    ASSERT_GE(xml.messages.size(), 3u);
    EXPECT_EQ(xml.messages[xml.messages.size() - 3], c.message);
    // Holdings read after the last bibliographic record are still waiting.
    const int pending = c.processed - 2;
    EXPECT_EQ(xml.messages[xml.messages.size() - 2], EndMessage(false, c.processed, 1));
    EXPECT_EQ(xml.messages.back(), CountsMessage(1 + pending, 0));
    EXPECT_EQ(xml.output, Convert(kHoldings1 + kBib1).output);
    EXPECT_NE(xml.log.find(OnDisk(c.message)), std::string::npos);
  }
}

// Entities that expand to far more than the document holds are refused by
// the parser's own guard, not expanded into memory.
TEST(MarcXml, EntityExpansionIsBounded) {
  std::string dtd = "<!DOCTYPE c [<!ENTITY a0 \"xxxxxxxxxx\">";
  for (int i = 1; i < 10; ++i) {
    const std::string prev = "&a" + std::to_string(i - 1) + ";";
    std::string value;
    for (int k = 0; k < 10; ++k) value += prev;
    dtd += "<!ENTITY a" + std::to_string(i) + " \"" + value + "\">";
  }
  dtd += "]>";
  const RunResult xml = Convert(dtd + "<collection><record><leader>&a9;</leader></record></collection>");
  ASSERT_GE(xml.messages.size(), 3u);
  EXPECT_NE(xml.messages[xml.messages.size() - 3].find("Error; XML not well-formed at line 1"), std::string::npos)
      << xml.messages[xml.messages.size() - 3];
  EXPECT_EQ(xml.messages[xml.messages.size() - 2], EndMessage(false, 0, 0));
}

// The parser holds one piece of markup whole until it ends; one longer than
// any MARC document needs stops the run where it starts, before it fills
// memory, as does a document whose markup the parser must keep fills more
// than its share. Text of any length is read piece by piece.
TEST(MarcXml, MarkupTooLongToHoldStopsTheRun) {
  const std::string head = "<collection>\n" + XmlRecord(kHoldings1) + XmlRecord(kBib1) + "<record>";
  const std::string huge(16'000'001, 'x');
  const struct {
    const char* name;
    std::string xml;
  } cases[] = {
      {"attribute value", head + "<leader a=\"" + huge + "\">x</leader></record></collection>"},
      {"comment", head + "<!--" + huge + "--></record></collection>"},
      {"element name", head + "<x" + huge + "/></record></collection>"},
  };
  const std::string message = "Error; XML refused at byte " + std::to_string(head.size()) +
                              ": markup longer than 16000000 bytes. Processing terminated\r\n\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult xml = Convert(c.xml);
    EXPECT_EQ(xml.messages, RunMessages({message}, false, 2, 1, 1, 0));
    EXPECT_EQ(xml.output, Convert(kHoldings1 + kBib1).output);
    EXPECT_NE(xml.log.find(OnDisk(message)), std::string::npos);
  }
  // Markup of any length that the parser keeps for the rest of the document
  // (every element name it has met) is bounded in all.
  std::string names = head + "</record>";
  for (int i = 0; names.size() < 60'000'000; ++i) names += "<e" + std::to_string(i) + std::string(2000, 'n') + "/>";
  const RunResult many = Convert(names + "</collection>");
  ASSERT_GE(many.messages.size(), 3u);
  const std::string refused = many.messages[many.messages.size() - 3];
  EXPECT_TRUE(refused.starts_with("Error; XML refused at byte ") &&
              refused.ends_with(": it needs more than 40000000 bytes of memory to read. Processing terminated\r\n\r\n"))
      << refused;
  EXPECT_EQ(many.messages[many.messages.size() - 2], EndMessage(false, 2, 1));

  // The same length of text in a value is no markup: the record is only too long.
  const RunResult text = Convert(head + "<leader>" + huge + "</leader></record></collection>");
  EXPECT_EQ(text.messages.back(), CountsMessage(1, 0));
  EXPECT_NE(text.log.find("Record 3 invalid : error 17"), std::string::npos);
}

#ifndef _WIN32
// A document whose reading fails after its first bytes: the run says the
// input could not be read, as for an exchange file, and not that the
// document is not well-formed.
TEST(MarcXml, AReadErrorIsToldAsSuch) {
  ConvertHarness h;
  WriteBytes(h.Path("in.mrc"), "placeholder");
  // Once the run has opened its input, a socket whose peer has gone takes
  // the file's place: its reads give the document's start, then fail.
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const std::string start = "<collection>\n" + XmlRecord(kBib1) + "<record>";
  ASSERT_EQ(write(pair[0], start.data(), start.size()), static_cast<ssize_t>(start.size()));
  ASSERT_EQ(write(pair[1], "x", 1), 1);  // unread by its peer, so the peer's end resets the socket
  close(pair[0]);
  bool swapped = false;
  h.onMessage = [&](const std::string& message) {
    if (message != UnderwayMessage()) return;
    for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
      std::error_code error;
      if (fs::read_symlink(fd.path(), error) != fs::path(h.Path("in.mrc"))) continue;
      swapped = dup2(pair[1], std::stoi(fd.path().filename().string())) >= 0;
    }
  };
  h.ConvertPaths(1, h.Path("in.mrc").c_str(), h.Path("out.txt").c_str(), h.Path("run.log").c_str(), "0");
  close(pair[1]);
  ASSERT_TRUE(swapped);
  const std::string message = "Error 1 : Cannot read input file\r\n";
  EXPECT_EQ(h.messages, RunMessages({message}, false, 1, 1, 1, 0));
  EXPECT_EQ(h.Log(), OnDisk(message + EndMessage(false, 1, 1) + CountsMessage(1, 0)));
}

fs::path FixtureDir() { return fs::path(ZEB_FIXTURES_DIR) / "marcxml"; }

// Real MARCXML, and real exchange files written as MARCXML by a peer tool:
// converting the document gives what converting the peer's exchange form of
// it gives, with every holdings-link flag.
TEST(MarcXml, RealDocumentsConvertAsTheirExchangeRenderings) {
  ScratchFolder work;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(FixtureDir())) {
    if (entry.path().extension() != ".xml") continue;
    ++files;
    const fs::path rendered = work.path() / (entry.path().stem().string() + ".mrc");
    const std::string command = "yaz-marcdump -i marcxml -o marc '" + entry.path().string() + "' > '" +
                                rendered.string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << "yaz-marcdump (Debian package yaz) is needed: " << command;
    const std::string xml = ReadBytes(entry.path());
    const std::string iso = ReadBytes(rendered);
    ASSERT_FALSE(iso.empty()) << entry.path();
    for (int link : {0, 1, 2}) {
      SCOPED_TRACE(entry.path().filename().string() + " with flag " + std::to_string(link));
      ExpectSame(Convert(xml, link), Convert(iso, link));
    }
  }
  EXPECT_GE(files, 5);
}

// Where the peer tool errs, the engine gives the record the peer should
// have given. (The peer also cuts a record over 99999 bytes short without a
// word, and stops silently at the first fault of a document: there the
// engine reports, as the tests above show.)
TEST(MarcXml, WherePeerRenderingsErrTheRecordIsTheOneTheyShouldHaveGiven) {
  ScratchFolder work;
  // The peer writes an empty indicator as nothing, so the subfield's
  // delimiter slides into the indicator's place; it should be a blank.
  // And it takes a wrapper's own record elements for MARC records, making a
  // record without leader of the OAI-PMH header.
  const std::string withEmpty = Replace(XmlRecord(kBib1), "ind1=\"1\"", "ind1=\"\"");
  const std::string oai = "<OAI-PMH xmlns=\"http://www.openarchives.org/OAI/2.0/\"><ListRecords><record><metadata>" +
                          Replace(withEmpty, "<record>", "<record xmlns=\"" + kSlim + "\">") +
                          "</metadata></record></ListRecords></OAI-PMH>";
  work.Write("oai.xml", oai);
  const std::string command = "yaz-marcdump -i marcxml -o marc '" + (work.path() / "oai.xml").string() + "' > '" +
                              (work.path() / "oai.mrc").string() + "' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string peer = work.Read("oai.mrc");
  std::string should = kBib1;
  const size_t title = should.find(std::string(1, kFieldEnd) + "10" + kSubfield + "aNature");
  should.replace(title + 1, 1, " ");
  EXPECT_NE(peer, should);  // the peer's faults, which this test is about
  ExpectSame(Convert(oai), Convert(should));
}
#endif

}  // namespace
