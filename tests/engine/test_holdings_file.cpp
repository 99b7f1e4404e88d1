// Holdings records in a file of their own: a run on the bibliographic file
// and the holdings file gives what the same records give as one file with
// each record's holdings beside it in the format's order; holdings that
// match no record, and records in the wrong file, are reported and left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "convert_harness.h"
#include "fixtures.h"
#include "holdings_join.h"
#include "record_builder.h"
#include "scoped_env.h"
#include "scratch_folder.h"
#include "textfile.h"

namespace fs = std::filesystem;
using namespace zeb::test;

namespace {

// The record rebuilt from its fields, the 004's text replaced by `link`
// where one is given: as a MARCXML record of it would be read back.
std::string Rebuilt(std::string_view record, const std::string& link = "") {
  const size_t base = BaseAddress(record);
  std::vector<Field> fields;
  for (size_t at = kLeaderLength; at + kEntryLength < base; at += kEntryLength) {
    const std::string tag(record.substr(at, 3));
    const size_t length = std::stoul(std::string(record.substr(at + 3, 4)));
    const size_t start = std::stoul(std::string(record.substr(at + 7, 5)));
    fields.push_back(tag == "004" && !link.empty() ? Control("004", link)
                                                   : Raw(tag, record.substr(base + start, length)));
  }
  return BuildRecord(fields);
}

std::string Joined(const std::vector<std::string>& records) {
  std::string all;
  for (const std::string& r : records) all += r;
  return all;
}

std::string AsXml(const std::vector<std::string>& records) {
  std::string elements;
  for (const std::string& r : records) elements += XmlRecord(r);
  return Collection(elements);
}

RunResult OneFile(const std::string& input, int link) {
  return ConvertAndCollect(input, {}, {{"holdings.dat", LinkFlagTable(link)}});
}

RunResult TwoFiles(const std::string& bibs, const std::string& holdings, int link) {
  ConvertHarness h({{"holdings.dat", LinkFlagTable(link)}});
  h.ConvertWithHoldings(bibs, holdings);
  return {h.messages, h.Output(), h.Log()};
}

// Real serial records (one of them with two 001s: the last one names it)
// and real holdings records, each holdings record's 004 pointed at one of
// them; some records get several, some none. The holdings file is
// shuffled: each record's holdings go with it in that file's order.
TEST(HoldingsFile, TwoFilesGiveWhatTheRecordsGiveInOneFile) {
  std::vector<std::string> bibs;
  for (const std::string& r : SplitRecords(Fixture("convert/stripes-testing__marcFileForC358962.mrc")))
    bibs.push_back(Rebuilt(r));
  const std::vector<std::string> keys = {"1579450", "1580472", "1580841", "1579144", "1632264", "1633775", "1646931"};
  struct Holdings {
    size_t bib;  // the record it belongs to
    std::string record;
  };
  std::vector<Holdings> shuffled;
  for (const char* file : {"holdings/stripes-testing__marcHoldingsFileC389500.mrc",
                           "holdings/stripes-testing__marcHoldingsForC380604.mrc",
                           "convert/holdings_without_bib.mrc"}) {
    for (const std::string& r : SplitRecords(Fixture(file))) {
      const size_t n = shuffled.size();
      const size_t bib = (n * 3) % 5;
      // Blanks around the text do not count.
      shuffled.push_back({bib, Rebuilt(r, keys[bib] + (n % 4 == 0 ? "  " : ""))});
    }
  }
  ASSERT_EQ(shuffled.size(), 15u);
  std::mt19937 random(34);
  std::shuffle(shuffled.begin(), shuffled.end(), random);
  std::vector<std::string> holdings;
  for (const Holdings& h : shuffled) holdings.push_back(h.record);

  for (const int link : {1, 2}) {
    // The one file in the format's order, each record's holdings in the
    // holdings file's order.
    std::string one;
    for (size_t b = 0; b < bibs.size(); ++b) {
      std::string beside;
      for (const Holdings& h : shuffled)
        if (h.bib == b) beside += h.record;
      one += link == 1 ? beside + bibs[b] : bibs[b] + beside;
    }
    const RunResult expected = OneFile(one, link);
    ASSERT_NE(expected.output, "");
    struct Form {
      const char* name;
      std::string bibs;
      std::string holdings;
    };
    const Form forms[] = {
        {"exchange", Joined(bibs), Joined(holdings)},
        {"bibliographic XML", AsXml(bibs), Joined(holdings)},
        {"holdings XML", Joined(bibs), AsXml(holdings)},
    };
    for (const Form& form : forms) {
      SCOPED_TRACE(std::string(form.name) + ", flag " + std::to_string(link));
      const RunResult got = TwoFiles(form.bibs, form.holdings, link);
      EXPECT_EQ(got.messages, expected.messages);
      EXPECT_EQ(got.output, expected.output);
      EXPECT_EQ(got.log, expected.log);
    }
  }
}

// A report of a record of the holdings file, as it lies in the log.
std::string HoldingsLogReport(int recordNumber, int code, std::string_view record) {
  return OnDisk("Holdings file record " + std::to_string(recordNumber) + " invalid : error " + std::to_string(code) +
                "\n" + std::string(record.substr(0, 80)) + "\n\n");
}

TEST(HoldingsFile, WhatDoesNotMatchIsReportedAndLeftOut) {
  const std::string b1 = BibRecord("b1", "0028-0836", "Nature");
  const std::string b2 = BibRecord("b2", "0036-8075", "Science");
  const std::string b1Again = BibRecord("b1", "1476-4687", "Nature online");
  const std::string h1 = HoldingsRecord("h1", "b1");
  const std::string h2 = HoldingsRecord("h2", "b2");
  const std::string nowhere = HoldingsRecord("h9", "b9");
  const std::string noLink = BuildRecord({Control("001", "h8"), Data("852", ' ', ' ', {{'a', "DLC"}})});
  struct Case {
    const char* name;
    std::string bibs;
    std::string holdings;
    std::string expectedOneFile;  // the records that go through, in flag 1's order
    std::string log;              // the reports, before the closing messages
    int errors;
    int warnings;
  };
  const Case cases[] = {
      {"no 004", b1, noLink + h1, h1 + b1, HoldingsLogReport(1, 15, noLink), 1, 0},
      {"004 naming no record", b1 + b2, nowhere + h2 + h1, h1 + b1 + h2 + b2, HoldingsLogReport(1, 16, nowhere), 1,
       0},
      // The second b1 goes through without holdings: numbered 3 as one file holds it.
      {"two records with one 001", b1 + b1Again, h1, h1 + b1 + b1Again, LogReport(3, 31, b1Again), 0, 1},
      {"holdings record in the bibliographic file", h2 + b1, h1, h1 + b1, LogReport(1, 18, h2), 1, 0},
      {"empty holdings file", b1 + b2, "", b1 + b2, "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult expected = OneFile(c.expectedOneFile, 1);
    const RunResult got = TwoFiles(c.bibs, c.holdings, 1);
    EXPECT_EQ(got.output, expected.output);
    EXPECT_EQ(got.messages.back(), CountsMessage(c.errors, c.warnings));
    EXPECT_EQ(got.messages.end()[-2], expected.messages.end()[-2]);  // records processed and output
    const std::string closing = OnDisk(expected.messages.end()[-2] + CountsMessage(c.errors, c.warnings));
    EXPECT_EQ(got.log, c.log + closing);
  }
}

// Nothing is created when the holdings cannot be had, and a file the run
// reads or writes already is no holdings file.
TEST(HoldingsFile, RefusedBeforeAnythingIsWritten) {
  const std::string b1 = BibRecord("b1", "0028-0836", "Nature");
  struct Case {
    const char* name;
    int link;
    const char* holdings;  // relative to the engine's folder; "*" the input itself
    const char* log;
    std::string message;
  };
  const Case cases[] = {
      {"format without holdings records", 0, "hold.mrc", "run.log",
       "Error 1 : Format USMARC takes no holdings records: a holdings file needs a format whose holdings records "
       "come before or after their bibliographic record\r\n"},
      {"missing", 1, "absent.mrc", "run.log", "Error 1 : Cannot open holdings file\r\n"},
      {"a folder", 1, "folder", "run.log", "Error 1 : Cannot open holdings file\r\n"},
      {"the bibliographic file", 1, "./in.mrc", "run.log", "Error 1 : Holdings file is the input file\r\n"},
      {"the log", 1, "hold.mrc", "hold.mrc", "Error 1 : Log file is the holdings file\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConvertHarness h({{"holdings.dat", LinkFlagTable(c.link)}, {"hold.mrc", HoldingsRecord("h1", "b1")},
                      {"in.mrc", b1}, {"folder/x", ""}});
    const std::string log = h.Path(c.log);
    h.ConvertPaths(1, h.Path("in.mrc").c_str(), h.Path("out.txt").c_str(), log.c_str(), "0", 0,
                   ZEB_CHARSET_AS_READ, h.Path(c.holdings).c_str());
    EXPECT_EQ(h.messages.back(), c.message);
    EXPECT_FALSE(fs::exists(h.Path("out.txt")));
    EXPECT_EQ(h.engine.files("hold.mrc"), HoldingsRecord("h1", "b1"));
  }
  // The output may not be the holdings file either.
  ConvertHarness h({{"holdings.dat", LinkFlagTable(1)}, {"hold.mrc", HoldingsRecord("h1", "b1")}, {"in.mrc", b1}});
  h.ConvertPaths(1, h.Path("in.mrc").c_str(), h.Path("hold.mrc").c_str(), nullptr, "0", 0, ZEB_CHARSET_AS_READ,
                 h.Path("hold.mrc").c_str());
  EXPECT_EQ(h.messages.back(), "Error 1 : Output file is the holdings file\r\n");
  EXPECT_EQ(h.engine.files("hold.mrc"), HoldingsRecord("h1", "b1"));
}

// What the reading of the holdings file says names that file, and the run
// reads no bibliographic record after it stopped there.
TEST(HoldingsFile, ABrokenHoldingsFileStopsTheRun) {
  const std::string b1 = BibRecord("b1", "0028-0836", "Nature");
  ConvertHarness h({{"holdings.dat", LinkFlagTable(1)}});
  h.ConvertWithHoldings(b1, HoldingsRecord("h1", "b1") + "0a714");
  EXPECT_EQ(h.Output(), "");
  ASSERT_GE(h.messages.size(), 3u);
  EXPECT_EQ(h.messages.end()[-3],
            "Holdings file: Error; non-numerics in length:30 61 37 31 34 Processing terminated\r\n\r\n");
  EXPECT_EQ(h.messages.end()[-2], EndMessage(false, 0, 0));

  // Going on past damage, the damaged holdings record is skipped and named.
  ConvertHarness::Options recover;
  recover.flags = ZEB_CONVERT_RECOVER;
  h.ConvertWithHoldings(b1, "00050" + std::string(36, 'x') + "\x1d" + HoldingsRecord("h1", "b1"), recover);
  EXPECT_EQ(h.Output(), OneFile(HoldingsRecord("h1", "b1") + b1, 1).output);
  EXPECT_NE(h.Log().find("Holdings file record 1 invalid : error 14 at byte 0"), std::string::npos) << h.Log();
}

// The holdings file is read as the bibliographic file is: going on past
// damage, a holdings record whose lengths count UTF-8 characters is
// repaired, joined, and named in the log as a record of that file.
TEST(HoldingsFile, HoldingsCountedInCharactersAreRepaired) {
  const std::string b1 = BibRecord("b1", "0028-0836", "Nature");
  const std::string h1 = BuildRecord({Control("001", "h1"), Control("004", "b1"),
                                      Data("866", ' ', ' ', {{'a', "v.1-10 \xc2\xa7 Gr\xc3\xbcn \xe2\x80\x94"}})});
  const std::string h2 = HoldingsRecord("h2", "b1");
  ConvertHarness h({{"holdings.dat", LinkFlagTable(1)}});
  ConvertHarness::Options recover;
  recover.flags = ZEB_CONVERT_RECOVER;
  h.ConvertWithHoldings(b1, h2 + CountedInCharacters(h1), recover);
  EXPECT_EQ(h.Output(), OneFile(h2 + h1 + b1, 1).output);
  EXPECT_NE(h.Log().find("Holdings file record 2 repaired : lengths counted in characters, at byte " +
                         std::to_string(h2.size())),
            std::string::npos)
      << h.Log();
}

// Exchange records that the reading took as they lie in the holdings file
// are read back from there; a record whose line ends were read as others,
// and MARCXML, need a copy of their own. With no folder for such copies,
// only runs that need one fail, and say so.
TEST(HoldingsFile, ExchangeRecordsAreReadBackFromTheHoldingsFile) {
  const std::string b1 = BibRecord("b1", "0028-0836", "Nature");
  const std::string b2 = BibRecord("b2", "0036-8075", "Science");
  const std::string h1 = HoldingsRecord("h1", "b1");
  const std::string h2 = HoldingsRecord("h2", "b2");
  // A line feed in a note: written as CR LF, it is read as one character.
  const std::string h3 = BuildRecord(
      {Control("001", "h3"), Control("004", "b1"), Data("852", ' ', ' ', {{'a', "DLC"}, {'z', "two\nlines"}})});
  std::string h3OnDisk = h3;
  h3OnDisk.replace(h3OnDisk.find('\n'), 1, "\r\n");
  const std::string expected = OneFile(h1 + h3 + b1 + h2 + b2, 1).output;
  ConvertHarness::Options recover;
  recover.flags = ZEB_CONVERT_RECOVER;
  ConvertHarness::Options intervening;
  intervening.intervening = "2";
  struct Case {
    const char* name;
    std::string bibs;
    std::string holdings;
    ConvertHarness::Options options;
    bool needsCopy;
    int strayRuns = 0;
  };
  const Case cases[] = {
      {"exchange", b1 + b2, h2 + h1 + h3, {}, false},
      {"junk between records, going on past damage", b1 + b2, "junk" + h2 + "\r\n" + h1 + "##" + h3, recover,
       false, 2},
      {"intervening characters", b1 + "--" + b2 + "--", h2 + "--" + h1 + "--" + h3 + "--", intervening,
       false},
      {"a record read with CR LF as LF", b1 + b2, h2 + h1 + h3OnDisk, {}, true},
      {"MARCXML", b1 + b2, AsXml({h2, h1, h3}), {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConvertHarness h({{"holdings.dat", LinkFlagTable(1)}});
    h.ConvertWithHoldings(c.bibs, c.holdings, c.options);
    EXPECT_EQ(h.Output(), expected);
    {
      const std::string missing = h.Path("no such folder");
      const batchtest::ScopedEnv tmpdir("TMPDIR", missing.c_str());
      const batchtest::ScopedEnv tmp("TMP", missing.c_str());
      const batchtest::ScopedEnv temp("TEMP", missing.c_str());
      h.ConvertWithHoldings(c.bibs, c.holdings, c.options);
    }
    const bool failed =
        std::find(h.messages.begin(), h.messages.end(), "Error 1 : Cannot read holdings file\r\n") != h.messages.end();
    EXPECT_EQ(failed, c.needsCopy);
    if (!c.needsCopy) {
      EXPECT_EQ(h.Output(), expected);
      // Stray bytes passed over are a warning each.
      EXPECT_EQ(h.messages.back(), CountsMessage(0, c.strayRuns)) << h.Log();
    }
  }
}

#ifndef _WIN32
// A pipe cannot be read at an offset: its records are copied, as they are read.
TEST(HoldingsFile, HoldingsFromAPipeAreCopied) {
  const std::string b1 = BibRecord("b1", "0028-0836", "Nature");
  const std::string h1 = HoldingsRecord("h1", "b1");
  ConvertHarness h({{"holdings.dat", LinkFlagTable(1)}, {"in.mrc", b1}});
  const std::string pipe = h.Path("hold.fifo");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::thread writer([&] { std::ofstream(pipe, std::ios::binary) << h1; });
  h.ConvertPaths(1, h.Path("in.mrc").c_str(), h.Path("out.txt").c_str(), h.Path("run.log").c_str(), "0", 0,
                 ZEB_CHARSET_AS_READ, pipe.c_str());
  writer.join();
  EXPECT_EQ(h.Output(), OneFile(h1 + b1, 1).output);
  EXPECT_EQ(h.messages.back(), CountsMessage(0, 0));
}
#endif

// A record read back from the holdings file must be the one indexed there:
// a file changed since is not read as if it held the records it held.
TEST(HoldingsIndex, ARecordChangedInTheHoldingsFileIsNoneOfItsRecords) {
  const ScratchFolder folder;
  const std::string path = (folder / "hold.mrc").string();
  const std::string h1 = HoldingsRecord("h1", "b1");
  const std::string h2 = HoldingsRecord("h2", "b2");
  {
    std::ofstream out(path, std::ios::binary);
    out << h1 << h2;
  }
  zeb::TextFile* file = nullptr;
  ASSERT_EQ(zeb::OpenTextFile(path.c_str(), 0, &file), 0);
  zeb::HoldingsIndex index;
  int32_t number = 0;
  for (const std::string& record : {h1, h2}) {
    const std::string_view read = zeb::PeekPlain(file, static_cast<int32_t>(record.size()));
    ASSERT_EQ(read, record);
    ASSERT_EQ(zeb::BufferedOffset(file, read), number == 0 ? 0u : h1.size());
    ASSERT_TRUE(index.Add(read, *zeb::HoldingsKey(read), ++number, zeb::BufferedOffset(file, read)));
    zeb::PassChars(file, read.size());
  }
  // Characters that do not lie in the file's buffer have no place in the file.
  EXPECT_EQ(zeb::BufferedOffset(file, h1), std::nullopt);
  ASSERT_TRUE(index.Finish(file));
  const zeb::HoldingsIndex::Taken first = index.Take("b1");
  ASSERT_FALSE(first.readFailed);
  EXPECT_EQ(first.records, std::vector<std::string>{h1});
  {
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    std::string changed = h2;
    changed[changed.size() - 3] ^= 1;
    out.seekp(static_cast<std::streamoff>(h1.size()));
    out << changed;
  }
  EXPECT_TRUE(index.Take("b2").readFailed);
  zeb::CloseFile(file);
}

}  // namespace
