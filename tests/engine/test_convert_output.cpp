// What a conversion run writes: many records of every kind checked line for
// line, records of any length the length field allows, the message texts of
// holdout.cfg, and runs stopped by a full store.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "convert_harness.h"
#include "joined.h"
#include "record_builder.h"

using namespace zeb::test;

namespace {

// A file of mixed records and, worked out from what was generated (not by
// reading the records back), the lines the conversion must write and the
// counts it must end with.
struct Corpus {
  std::string input;
  std::vector<std::string> lines;
  long processed = 0;
  long output = 0;
  int errors = 0;
  int warnings = 0;
};

class CorpusBuilder {
 public:
  explicit CorpusBuilder(uint32_t seed) : rng_(seed) {}

  Corpus Build(int groups) {
    for (int g = 0; g < groups; ++g) {
      for (int n = static_cast<int>(rng_() % 4); n > 0; --n) AddHoldings(g);
      AddBibliographic(g);
    }
    // Holdings whose bibliographic record never comes, and whatever else is
    // still waiting, are reported at the end.
    AddHoldings(groups);
    AddHoldings(groups);
    corpus_.errors += static_cast<int>(pending_.size());
    return corpus_;
  }

 private:
  struct Pending {
    int group;  // the group whose bibliographic record takes it; -1 none
    std::string pieces;
  };

  bool OneIn(uint32_t n) { return rng_() % n == 0; }
  std::string Digits(int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s.push_back(static_cast<char>('0' + rng_() % 10));
    return s;
  }
  static std::string ControlNumber(int group) { return std::to_string(10000 + group) + "123"; }

  void Add(const std::string& record) {
    corpus_.input += record;
    ++corpus_.processed;
  }

  void AddHoldings(int group) {
    const int i = ++serial_;
    std::vector<Field> fields{Control("001", "h" + std::to_string(i))};
    Pending pending{group, ""};
    if (OneIn(12)) {
      pending.group = -1;  // neither 001 nor 004: a record of unknown kind
      fields.clear();
      fields.push_back(Data("035", ' ', ' ', {{'a', "(XX)" + std::to_string(i)}}));
    } else if (OneIn(10)) {
      pending.group = -1;  // its bibliographic record is another one
      fields.push_back(Control("004", std::to_string(40000 + group) + "000"));
    } else {
      fields.push_back(Control("004", ControlNumber(group)));
    }
    const std::string lib = "LIB" + std::to_string(group % 7);
    const std::string stack = "Stack " + std::to_string(i);
    const std::string call = "QA" + std::to_string(group) + "." + std::to_string(i);
    fields.push_back(Data("852", '0', ' ', {{'a', lib}, {'b', stack}, {'h', call}, {'x', "not taken"}}));
    pending.pieces = lib + " " + stack + " " + call + " ";
    const int summaries = OneIn(60) ? 40 : 1 + static_cast<int>(rng_() % 2);
    for (int k = 0; k < summaries; ++k) {
      const std::string volumes = "v." + std::to_string(k + 1) + "-" + Digits(2);
      std::vector<Subfield> subfields{{'8', "1"}, {'a', volumes}};
      pending.pieces += volumes + " ";
      if (OneIn(3)) {
        const std::string note = "Lacks no." + Digits(1);
        subfields.push_back({'z', note});
        pending.pieces += note + "\\n";
      }
      fields.push_back(Data("866", '4', '1', subfields));
    }
    Add(BuildRecord(fields));
    pending_.push_back(pending);
  }

  std::string Issn(std::vector<Field>& fields) {
    const std::string front = Digits(4);
    const std::string back = Digits(3) + (OneIn(5) ? "X" : Digits(1));
    fields.push_back(Data("022", '0', ' ', {{'a', OneIn(3) ? front + back : front + "-" + back}}));
    return front + "-" + back;
  }

  void AddBibliographic(int group) {
    std::vector<Field> fields{Control("001", ControlNumber(group))};
    int issnCount = static_cast<int>(rng_() % 3);
    bool hasTitle = !OneIn(8);
    if (OneIn(40)) issnCount = 0, hasTitle = false;
    std::vector<std::string> issns;
    for (int k = 0; k < issnCount; ++k) issns.push_back(Issn(fields));
    std::string title;
    if (hasTitle) {
      std::vector<Subfield> subfields{{'a', "Title of " + std::to_string(group)}, {'b', "not taken"}};
      title = subfields[0].value + " ";
      if (OneIn(3)) {
        subfields.push_back({'n', "No. " + Digits(1)});
        title += subfields.back().value + " ";
      }
      fields.push_back(Data("245", '1', '0', subfields));
    }
    std::string holdings;
    if (hasTitle && OneIn(20)) {
      fields.push_back(Data("852", ' ', ' ', {{'a', "OWN"}, {'h', "H" + std::to_string(group)}}));
      holdings = "OWN H" + std::to_string(group) + " ";
    }
    Add(BuildRecord(fields));

    if (issns.empty() && !hasTitle) {
      ++corpus_.errors;  // rejected; what waits keeps waiting
      return;
    }
    if (issns.empty()) ++corpus_.warnings;
    if (!hasTitle) ++corpus_.warnings;
    for (const Pending& p : pending_) {
      if (p.group == group)
        holdings += p.pieces;
      else
        ++corpus_.errors;
    }
    pending_.clear();
    ++corpus_.output;
    if (issns.empty()) issns.push_back("");
    for (const std::string& issn : issns) {
      corpus_.lines.push_back(issn + "\t" + title + "\t" + holdings);
      corpus_.lines.push_back("");
    }
  }

  std::mt19937 rng_;
  Corpus corpus_;
  std::vector<Pending> pending_;
  int serial_ = 0;
};

// A record of exactly `length` characters: the given fields, then 500 fields
// that no item takes.
std::string RecordOfLength(std::vector<Field> fields, size_t length) {
  size_t room = length - BuildRecord(fields).size();
  constexpr size_t kOverhead = 12 + 2 + 2 + 1;  // directory entry, indicators, code, terminator
  while (room > 0) {
    const size_t filler = room > 9000 + 2 * kOverhead ? 9000 : room - kOverhead;
    fields.push_back(Data("500", ' ', ' ', {{'a', std::string(filler, 'f')}}));
    room -= filler + kOverhead;
  }
  return BuildRecord(fields);
}

const std::string kBib = BibRecord("12345678", "0028-0836", "Nature");
const std::string kHoldings = HoldingsRecord("98765", "12345678");

}  // namespace

TEST(ConvertOutput, ThousandsOfMixedRecordsLineForLine) {
  const Corpus corpus = CorpusBuilder(20240611).Build(3000);
  ASSERT_GT(corpus.processed, 6000);
  ASSERT_GT(corpus.errors, 100);
  ConvertHarness h;
  EXPECT_EQ(h.Convert(corpus.input, {.log = false}), 1);
  EXPECT_EQ(h.messages,
            RunMessages({}, true, corpus.processed, corpus.output, corpus.errors, corpus.warnings));
  const std::vector<std::string> lines = DiskLines(h.Output());
  ASSERT_EQ(lines.size(), corpus.lines.size());
  for (size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(lines[i], corpus.lines[i]) << "line " << i + 1;
}

// Records are read where the input file's buffer holds them, and records
// waiting for their bibliographic record must keep their text when the
// buffer moves on. Groups of large records, one of them larger than the
// buffer, make it move while records wait; some records hold CR LF pairs
// (read as LF, so not where they lie) and a CR LF follows every record (one
// intervening character once read).
TEST(ConvertOutput, RecordsWaitingWhileTheReadingBufferMovesKeepTheirText) {
  std::string plain;  // the file as its records are built
  std::string lines;  // what the run must write
  std::mt19937 rng(7);
  constexpr int kGroups = 400;
  for (int g = 0; g < kGroups; ++g) {
    const std::string control = std::to_string(10000 + g);
    const int holdings = g == 200 ? 150 : 1 + static_cast<int>(rng() % 3);
    std::string pieces;
    for (int i = 0; i < holdings; ++i) {
      const std::string lib = Joined({"L", std::to_string(g)});
      const std::string volumes = Joined({"v.", std::to_string(i + 1)});
      std::string filler(1000 + rng() % 3000, 'f');
      if (rng() % 4 == 0) filler[filler.size() / 2] = '\n';
      plain += BuildRecord({Control("001", Joined({"h", std::to_string(i)})), Control("004", control),
                            Data("852", ' ', ' ', {{'a', lib}}), Data("500", ' ', ' ', {{'a', filler}}),
                            Data("866", ' ', ' ', {{'a', volumes}})});
      plain += '\n';
      pieces += Joined({lib, " ", volumes, " "});
    }
    plain += BuildRecord({Control("001", control), Data("022", ' ', ' ', {{'a', "0028-0836"}}),
                          Data("245", ' ', ' ', {{'a', Joined({"T", std::to_string(g)})}})});
    plain += '\n';
    lines += Joined({"0028-0836\tT", std::to_string(g), " \t", pieces, "\r\n\r\n"});
  }
  ASSERT_GT(plain.size(), size_t{2} << 20);
  ConvertHarness h;
  EXPECT_EQ(h.Convert(OnDisk(plain), {.intervening = "1", .log = false}), 1);
  EXPECT_EQ(h.messages.back(), CountsMessage(0, 0));
  EXPECT_EQ(h.Output(), lines);
}

// The same file, shifted by a few characters at its start, puts every
// place of a record, its length field included, on the edge of the reading
// buffer in one run or another: the buffer moves on with a record cut in two
// and the record waiting before it, and the lines must not change.
TEST(ConvertOutput, RecordsCutByTheReadingBufferAreReadWhole) {
  std::string body;
  std::string lines;
  constexpr int kGroups = 14000;
  for (int g = 0; g < kGroups; ++g) {
    const std::string control = std::to_string(100000 + g);
    body += BuildRecord({Control("004", control), Data("866", ' ', ' ', {{'a', "v." + std::to_string(g)}})});
    body += BuildRecord({Control("001", control), Data("245", ' ', ' ', {{'a', "T"}})});
    lines += "\tT \tv." + std::to_string(g) + " \r\n\r\n";
  }
  ASSERT_GT(body.size(), size_t{1} << 20);  // several moves, each over a full buffer
  const size_t pair = body.size() / kGroups;
  for (size_t shift = 0; shift < pair; ++shift) {
    // A first record with neither 001 nor 004, of a length that shifts the rest.
    const std::string first = BuildRecord({Data("500", ' ', ' ', {{'a', std::string(shift + 1, 's')}})});
    ConvertHarness h;
    EXPECT_EQ(h.Convert(first + body, {.log = false}), 1);
    ASSERT_EQ(h.Output(), lines) << "shift " << shift;
    // The first record does not belong to the first group (an error); each
    // title without an ISSN is a warning.
    EXPECT_EQ(h.messages.back(), CountsMessage(1, kGroups)) << "shift " << shift;
  }
}

TEST(ConvertOutput, RecordsLongerThan32767CharactersAreConverted) {
  std::vector<Field> holdingsFields{Control("001", "h1"), Control("004", "12345678")};
  std::string column;
  for (int k = 0; k < 12; ++k) {
    const std::string volumes = std::to_string(k) + std::string(3000, 'v');
    holdingsFields.push_back(Data("866", '4', '1', {{'a', volumes}}));
    column += volumes + " ";
  }
  const std::string holdings = BuildRecord(holdingsFields);
  ASSERT_GT(holdings.size(), 32767u);
  const std::string longest = RecordOfLength(
      {Control("001", "12345678"), Data("022", ' ', ' ', {{'a', "0028-0836"}}),
       Data("245", '1', '0', {{'a', "Nature"}})},
      99999);
  ASSERT_EQ(longest.size(), 99999u);
  const std::string justOver = RecordOfLength({Control("001", "22222222"), Data("245", '1', '0', {{'a', "Over"}})},
                                              32768);
  ASSERT_EQ(justOver.size(), 32768u);

  ConvertHarness h;
  EXPECT_EQ(h.Convert(holdings + longest + justOver + kHoldings + kBib), 1);
  EXPECT_EQ(h.messages, RunMessages({}, true, 5, 3, 0, 1));
  EXPECT_EQ(h.Output(), "0028-0836\tNature \t" + column + "\r\n\r\n" + "\tOver \t\r\n\r\n" + "0028-0836\tNature \t" +
                            std::string(kHoldingsColumn) + "\r\n\r\n");
}

TEST(ConvertOutput, MessageTextsAreWrittenEmptyAndStayAsReadThroughTheRun) {
  struct Case {
    const char* config;
    const char* preceding;  // after the run; null: absent
    const char* override;
    const char* beforeHoldings;
  } cases[] = {
      {"I:Holdings:\r\nD:See the library catalogue\r\n", "Holdings:", "See the library catalogue", " "},
      {"I: \n", " ", nullptr, " "},
      {"D:Ask at the desk\n", nullptr, "Ask at the desk", ""},
      {"I:\nS:1\n", nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    ConvertHarness h({{"holdout.cfg", c.config}});
    const char* preceding = h.engine.GetPrecedingMessageText();
    const char* override = h.engine.GetOverrideMessageText();
    std::vector<std::string> duringRun;
    h.onMessage = [&](const std::string&) {
      const char* p = h.engine.GetPrecedingMessageText();
      const char* o = h.engine.GetOverrideMessageText();
      duringRun.push_back(std::string(p ? p : "(null)") + "|" + (o ? o : "(null)"));
    };
    EXPECT_EQ(h.Convert(kHoldings + kBib + BibRecord("22222222", "1234-5678", "Second")), 1);
    EXPECT_EQ(h.Output(), "0028-0836\tNature \t" + std::string(c.beforeHoldings) + std::string(kHoldingsColumn) +
                              "\r\n\r\n1234-5678\tSecond \t\r\n\r\n")
        << c.config;
    // The run changes nothing of what was read at load: the texts read the
    // same from the first message to the last, and stay at their place.
    const std::string asRead =
        std::string(c.preceding ? c.preceding : "(null)") + "|" + (c.override ? c.override : "(null)");
    EXPECT_EQ(duringRun, std::vector<std::string>(5, asRead)) << c.config;
    EXPECT_EQ(h.engine.GetPrecedingMessageText(), preceding);
    EXPECT_EQ(h.engine.GetOverrideMessageText(), override);
    EXPECT_STREQ(preceding, c.preceding);
    EXPECT_STREQ(override, c.override);
  }
}

TEST(ConvertOutput, AFullPendingTableHaltsBeforeTheNextRecord) {
  std::string input;
  for (int i = 0; i < 501; ++i) input += HoldingsRecord(std::to_string(i), "12345678");
  ConvertHarness h;
  EXPECT_EQ(h.Convert(input + kBib + kBib), 1);
  ASSERT_EQ(h.messages.size(), 6u);
  EXPECT_NE(h.messages[3].find("Job halted"), std::string::npos) << h.messages[3];
  h.messages.erase(h.messages.begin() + 3);
  // The records read so far are dropped without reports.
  EXPECT_EQ(h.messages, RunMessages({}, false, 500, 0, 0, 0));
  EXPECT_EQ(h.Output(), "");
  // Why it halted is in the log too.
  EXPECT_EQ(h.Log(), OnDisk("Out of storage space for pending records. Job halted\n" + EndMessage(false, 500, 0) +
                            CountsMessage(0, 0)));
}

TEST(ConvertOutput, AFullDataStoreCompletesTheGroupAndHalts) {
  // The title comes first; the texts that arrive after the store is full,
  // the holdings included, are dropped.
  std::vector<Field> fields{Control("001", "12345678"), Data("245", '1', '0', {{'a', "Nature"}})};
  std::string expected;
  for (int i = 0; i < 601; ++i) {
    char issn[16];
    std::snprintf(issn, sizeof issn, "%04d-%04d", i, 9999 - i);
    fields.push_back(Data("022", ' ', ' ', {{'a', issn}}));
    if (i < 600) expected += std::string(issn) + "\tNature \t\r\n\r\n";
  }
  ConvertHarness h;
  EXPECT_EQ(h.Convert(kHoldings + BuildRecord(fields) + kHoldings + kBib), 1);
  EXPECT_EQ(h.messages, RunMessages({"\rOut of storage space in buffer 0. Job halted\r"}, false, 2, 1, 0, 0));
  EXPECT_EQ(h.Output(), expected);
}

TEST(ConvertOutput, EachRunTakesTheFieldsOfItsFormatAsTheTableHoldsItNow) {
  ConvertHarness h;
  const std::string input = kHoldings + kBib;
  const std::string defaultLine = "0028-0836\tNature \t" + std::string(kHoldingsColumn) + "\r\n\r\n";
  EXPECT_EQ(h.Convert(input), 1);
  EXPECT_EQ(h.Output(), defaultLine);

  // Row 1 changed: the title takes no subfield a, the holdings only 852 $h,
  // and holdings records are no longer kept apart by their 004.
  FormatEntry entry{};
  std::memcpy(entry.name, "Changed", 7);
  entry.issnTag = 22;
  std::memcpy(entry.issnSubfields, "a", 1);
  entry.titleTag = 245;
  std::memcpy(entry.titleSubfields, "np", 2);
  entry.holdingsLink = 1;
  MessageFieldSpec specs[ZEB_SPEC_SLOTS]{};
  specs[0].tag = 1;
  specs[1].tag = 852;
  std::memcpy(specs[1].text, "h", 1);
  ASSERT_EQ(h.engine.SaveFormat(1, &entry, specs), 1);
  EXPECT_EQ(h.Convert(input), 1);
  std::vector<std::string> expected = RunMessages({}, true, 2, 1, 0, 0);
  expected[0] = "Using default holdings fields for type Changed\r\n";
  expected[1] = "Using default biblio fields for type Changed\r\n";
  EXPECT_EQ(h.messages, expected);
  EXPECT_EQ(h.Output(), "0028-0836\t\tQH1 \r\n\r\n");

  entry.holdingsLink = 0;
  ASSERT_EQ(h.engine.SaveFormat(1, &entry, specs), 1);
  EXPECT_EQ(h.Convert(input), 1);
  // Keyed by its 001 the holdings record is bibliographic: no ISSN, no title.
  EXPECT_EQ(h.messages, (std::vector<std::string>{expected[0], expected[1], UnderwayMessage(),
                                                  EndMessage(true, 2, 1), CountsMessage(1, 0)}));
  EXPECT_EQ(h.Output(), "0028-0836\t\t\r\n\r\n");

  // The other row still has its own fields.
  EXPECT_EQ(h.Convert(input, {.type = 0}), 1);
  EXPECT_EQ(h.messages[0], "Using default holdings fields for type OCLC Serials Union List\r\n");
  EXPECT_EQ(h.Output(), defaultLine);
}

TEST(ConvertOutput, KeyFAndKeyHTogether) {
  const std::string table =
      "OCLC Serials Union List,22,a,245,anp,1,3,,852,abhIt,866,a,866,z*,0,,0,,\n"
      "USMARC,22,a,245,anp,1,3,,852,abhIt,866,a,866,z*,0,,0,,\n"
      "Local,22,a,245,b,1,1,,852,a,0,,0,,0,,0,,\n";
  ConvertHarness h({{"holdings.dat", table}, {"holdout.cfg", "F:2\nH:866/z*, 852/h\n"}});
  EXPECT_EQ(h.Convert(kHoldings + BibRecord("12345678", "0028-0836", "Nature")), 1);
  std::vector<std::string> expected = RunMessages({}, true, 2, 1, 0, 0);
  expected[0] = "Config file overrides holdings fields defaults\r\n";
  expected[1] = "Using default biblio fields for type USMARC\r\n";
  expected.insert(expected.begin() + 2, "MARC type set to Local by config file\r\n");
  EXPECT_EQ(h.messages, expected);
  // The title list of row 2 takes $b, which the record lacks; holdings
  // fields are taken in the record's order, whatever the order of the list.
  EXPECT_EQ(h.Output(), "0028-0836\t\tQH1 Lacks v.5\\n\r\n\r\n");
}

// A tab, LF or CR inside a value would shift the output's columns or start
// a bogus row for the load: each is written as one space, in whichever
// column the value goes to, nothing else of the text changes, and the
// record is reported once with warning 23.
TEST(ConvertOutput, TabsAndLineBreaksInAValueAreWrittenAsSpaces) {
  const std::string holdingsLink = LinkFlagTable(1);
  struct Case {
    const char* what;
    std::vector<std::string> records;
    std::string line;  // the one output row, as the file holds it
    std::vector<int> reported;  // records reported with warning 23
  };
  const std::string holdings = HoldingsRecord("98765", "12345678");
  const std::string holdingsWithTab =
      BuildRecord({Control("001", "98766"), Control("004", "12345678"),
                   Data("852", ' ', ' ', {{'a', "DLC"}, {'h', "QH\t1"}}),
                   Data("866", '4', '0', {{'8', "0"}, {'a', "v.1-v.10"}, {'z', "Lacks\nv.5"}})});
  const Case cases[] = {
      {"a line feed in a title", {BibRecord("12345678", "0028-0836", "Line\nfeed")}, "0028-0836\tLine feed \t",
       {1}},
      {"a tab in a title", {BibRecord("12345678", "0028-0836", "Tab\tin it")}, "0028-0836\tTab in it \t", {1}},
      {"a lone CR and a tab together", {BibRecord("12345678", "0028-0836", "CR\r\tboth")},
       "0028-0836\tCR  both \t", {1}},
      {"in an ISSN that is written as it stands", {BibRecord("12345678", "0028\t08", "Nature")},
       "0028 08\tNature \t", {1}},
      {"in a holdings statement", {holdingsWithTab, BibRecord("12345678", "0028-0836", "Nature")},
       "0028-0836\tNature \tDLC QH 1 v.1-v.10 Lacks v.5\\n", {1}},
      {"at the ends of a value: trimmed as before", {BibRecord("12345678", "0028-0836", "\tNature\n")},
       "0028-0836\tNature \t", {}},
      {"none", {holdings, BibRecord("12345678", "0028-0836", "Nature")},
       "0028-0836\tNature \t" + std::string(kHoldingsColumn), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string input;
    for (const std::string& record : c.records) input += record;
    const RunResult run = ConvertAndCollect(input, {}, {{"holdings.dat", holdingsLink}});
    EXPECT_EQ(run.output, OnDisk(c.line + "\n\n"));
    for (int number : c.reported)
      EXPECT_NE(run.log.find(OnDisk("Record " + std::to_string(number) + " : warning 23\n")), std::string::npos)
          << run.log;
    size_t reports = 0;
    for (size_t at = run.log.find(" : warning 23"); at != std::string::npos; at = run.log.find(" : warning 23", at + 1))
      ++reports;
    EXPECT_EQ(reports, c.reported.size()) << run.log;
    const bool badIssn = std::string(c.what).find("ISSN") != std::string::npos;
    EXPECT_EQ(run.messages.back(), CountsMessage(badIssn ? 1 : 0, static_cast<int>(c.reported.size())));
  }
}

// A directory entry whose field lies past the record's end (or whose numbers
// are no digits) loses that field: the record is reported with error 19,
// once, and the rest of it converts as before.
TEST(ConvertOutput, AFieldOutsideTheRecordIsReported) {
  const std::string sound = BibRecord("12345678", "0028-0836", "Nature");
  // Entries: 001, 022, 245; each changed in the entry of the 022 or 245.
  const auto changed = [&](size_t entry, size_t at, std::string_view digits) {
    std::string r = sound;
    r.replace(kLeaderLength + entry * kEntryLength + at, digits.size(), digits);
    return r;
  };
  struct Case {
    const char* what;
    std::string record;
    std::string line;
    int errors;
    int warnings;
  } cases[] = {
      {"the 245 starting past the end", changed(2, 7, "90000"), "0028-0836\t\t", 1, 1},
      {"the 245 running past the end", changed(2, 3, "9000"), "0028-0836\t\t", 1, 1},
      {"the 022 with a letter in its length", changed(1, 3, "00x5"), "\tNature \t", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult run = ConvertAndCollect(c.record + sound);
    EXPECT_EQ(run.output, OnDisk(c.line + "\n\n" + "0028-0836\tNature \t\n\n"));
    EXPECT_EQ(run.log.find(LogReport(1, 19, c.record)), 0u) << run.log;
    EXPECT_EQ(run.messages.back(), CountsMessage(c.errors, c.warnings));
  }
}
