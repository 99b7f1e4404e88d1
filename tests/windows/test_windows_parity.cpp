// The Windows build converts exactly as the Linux build does: every MARC
// fixture (and a few generated files) converted by this build's library,
// loaded here, and by zebconv.dll, called by the driver program under wine,
// gives the same output file, log file and messages, byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "joined.h"
#include "loaded_engine.h"
#include "record_builder.h"
#include "scratch_folder.h"
#include "utf16.h"
#include "zebconv_terms.h"

namespace fs = std::filesystem;
using namespace zeb::test;

namespace {

struct Case {
  std::string name;  // file names of its results
  fs::path input;
  int type;
  uint32_t flags;
  std::string intervening;
  fs::path holdings;  // holdings in a file of their own; empty for none
};

int32_t Collect(const char* text, intptr_t user) {
  *reinterpret_cast<std::string*>(user) += std::string(text) + '\0';
  return 0;
}

// The path as wine's programs name it: the machine's root is drive Z:.
std::string WinePath(const fs::path& path) {
  std::string out = "Z:" + fs::absolute(path).string();
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Each file is converted with format rows 0 and 1, and with row 1 going on
// past damaged records.
constexpr struct {
  int type;
  uint32_t flags;
  const char* suffix;  // of the case's name
} kRuns[] = {{0, 0, "0"}, {1, 0, "1"}, {1, ZEB_CONVERT_RECOVER, "1r"}};

constexpr const char* kXmlDocument =
    "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<collection xmlns=\"http://www.loc.gov/MARC21/slim\">\r\n"
    "<record><leader>00000cy  a22000003  4500</leader><controlfield tag=\"001\">h1</controlfield>"
    "<controlfield tag=\"004\">b1</controlfield><datafield tag=\"852\" ind1=\" \" ind2=\" \">"
    "<subfield code=\"a\">Main \u011A\u0D0A</subfield><subfield code=\"h\">QA1</subfield></datafield>"
    "<datafield tag=\"866\" ind1=\" \" ind2=\" \"><subfield code=\"a\">v.1-10 \u0A0D\u1A1A</subfield></datafield>"
    "</record>\r\n<record><leader>00000nas a2200000 a 4500</leader><controlfield tag=\"001\">b1</controlfield>"
    "<datafield tag=\"022\" ind1=\" \" ind2=\" \"><subfield code=\"a\">0028-0836</subfield></datafield>"
    "<datafield tag=\"245\" ind1=\"1\" ind2=\"0\"><subfield code=\"a\">Nature</subfield></datafield>"
    "</record>\r\n</collection>\r\n";

// The document as UTF-16 little-endian, with a byte-order mark.
std::string Utf16Xml() { return Utf16(kXmlDocument); }

// The document in UTF-8, as it declares then, with each pair's first text
// replaced by its second.
std::string Utf8Xml(std::initializer_list<std::pair<std::string, std::string>> changes) {
  std::string text = kXmlDocument;
  text.replace(text.find("UTF-16"), 6, "UTF-8");
  for (const auto& [from, to] : changes)
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  return text;
}

// Files made here for what the fixtures lack: records separated by CR LF
// (read as one character in text mode) and by blanks, a Ctrl-Z inside a
// record, holdings with their bibliographic record, a damaged record after
// CR LF pairs (its byte offset counts them as two bytes each) and a record
// whose lengths count UTF-8 characters after them (repaired going on, and
// logged with its byte offset; the shared export of such records is among
// the fixtures); the
// same as XML in UTF-16 with CR LF line ends (whose bytes hold many a CR,
// LF and Ctrl-Z that XML must not take as text-mode ones), XML cut short,
// and XML whose records count or not, hold what no exchange record can, or
// that the reader refuses.
std::vector<Case> GeneratedCases(const fs::path& folder) {
  const std::string holdings = BuildRecord({Control("001", "h1"), Control("004", "b1"),
                                            Data("852", ' ', ' ', {{'a', "Main"}, {'h', "QA1"}}),
                                            Data("866", ' ', ' ', {{'a', "v.1-10"}, {'z', "gaps"}})});
  const std::string biblio = BuildRecord({Control("001", "b1"), Data("022", ' ', ' ', {{'a', "0028-0836"}}),
                                          Data("245", '1', '0', {{'a', "Nature"}, {'n', "Part 1"}})});
  const std::string inCharacters = CountedInCharacters(BuildRecord(
      {Control("001", "b1"), Data("245", '1', '0', {{'a', "P\xc3\xa8re No\xc3\xabl \xe2\x80\x94 \xf0\x9d\x84\x9e"}})}));
  std::string withCtrlZ = biblio;
  withCtrlZ[30] = '\x1a';
  struct File {
    const char* name;
    std::string bytes;
    std::string intervening;
  } files[] = {
      {"gen_crlf", holdings + "\r\n" + biblio + "\r\n", "1"},
      {"gen_blanks", holdings + "  " + biblio + "  ", "2"},
      {"gen_blanks_unskipped", holdings + "  " + biblio + "  ", "0"},
      {"gen_ctrl_z", holdings + withCtrlZ, "0"},
      {"gen_damaged_after_crlf", holdings + "\r\n" + biblio.substr(0, 40) + "\x1d\r\n" + biblio + "\r\n", "1"},
      {"gen_counted_in_characters", holdings + "\r\n" + biblio + "\r\n" + inCharacters + "\r\n", "1"},
      {"gen_xml_utf16", Utf16Xml(), "0"},
      {"gen_xml_cut", std::string(kXmlDocument).substr(0, 300), "0"},
      // Which record elements count, what a record may hold, and what the
      // reader refuses.
      {"gen_xml_schema_location",
       Utf8Xml({{"xmlns=\"http://www.loc.gov/MARC21/slim\"",
                 "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""}}),
       "0"},
      {"gen_xml_old_marcxchange",
       Utf8Xml({{"http://www.loc.gov/MARC21/slim", "http://www.bs.dk/standards/MarcXchange"}}), "0"},
      {"gen_xml_no_records", Utf8Xml({{"slim\"", "slim-not\""}}), "0"},
      {"gen_xml_long_codes", Utf8Xml({{"ind1=\"1\"", "ind1=\"10\""}, {"code=\"h\"", "code=\"hh\""}}), "0"},
      // Holdings without their bibliographic record: reported with their leader.
      {"gen_xml_leader_map", Utf8Xml({{"3  4500", "3  45 0"}, {"004\">b1", "004\">b9"}}), "0"},
      {"gen_xml_long_markup",
       Utf8Xml({{"</record>\r\n<record><leader>",
                 "</record>\r\n<record><leader a=\"" + std::string(16'000'001, 'x') + "\">"}}),
       "0"},
  };
  std::vector<Case> cases;
  for (const File& f : files) {
    const fs::path path = folder / f.name;
    WriteBytes(path, f.bytes);
    for (const auto& run : kRuns)
      cases.push_back({std::string(f.name) + "_" + run.suffix, path, run.type, run.flags, f.intervening, {}});
  }
  // Holdings in a file of their own, read back from that file, or from a
  // scratch copy where a record's bytes there are not what was read: CR LF
  // pairs between its records, a damaged one among them, a record with a CR
  // LF inside (read as LF) among others, one whose lengths count characters
  // (repaired going on), and the holdings as UTF-16 XML.
  const std::string secondBiblio = BuildRecord({Control("001", "b2"), Data("245", '1', '0', {{'a', "Science"}})});
  const std::string secondHoldings = BuildRecord({Control("001", "h2"), Control("004", " b2 "),
                                                  Data("866", ' ', ' ', {{'a', "v.5"}})});
  std::string twoLines = BuildRecord({Control("001", "h3"), Control("004", "b1"),
                                      Data("866", ' ', ' ', {{'a', "v.6"}, {'z', "two\nlines"}})});
  twoLines.replace(twoLines.find('\n'), 1, "\r\n");
  const File twoFiles[][2] = {
      {{"gen_bibs", secondBiblio + "\r\n" + biblio + "\r\n", "1"},
       {"gen_holdings_crlf", secondHoldings + "\r\n" + biblio.substr(0, 40) + "\x1d\r\n" + holdings + "\r\n", "1"}},
      {{"gen_bibs_plain", biblio + secondBiblio, "0"}, {"gen_holdings_xml", Utf16Xml(), "0"}},
      {{"gen_bibs_mixed", biblio + secondBiblio, "0"},
       {"gen_holdings_mixed", secondHoldings + twoLines + holdings, "0"}},
      {{"gen_bibs_again", secondBiblio + "\r\n" + biblio + "\r\n", "1"},
       {"gen_holdings_characters",
        CountedInCharacters(BuildRecord({Control("001", "h4"), Control("004", "b1"),
                                         Data("866", ' ', ' ', {{'a', "v.1-10 \xc2\xa7 \xe2\x80\x94 Gr\xc3\xbcn"}})})) +
            "\r\n" + secondHoldings + "\r\n",
        "1"}},
  };
  for (const auto& pair : twoFiles) {
    WriteBytes(folder / pair[0].name, pair[0].bytes);
    WriteBytes(folder / pair[1].name, pair[1].bytes);
    for (const auto& run : kRuns)
      cases.push_back({std::string(pair[1].name) + "_" + run.suffix, folder / pair[0].name, run.type, run.flags,
                       pair[0].intervening, folder / pair[1].name});
  }
  return cases;
}

std::vector<Case> FixtureCases() {
  std::vector<Case> cases;
  int n = 0;
  for (const char* folder :
       {"broken", "convert", "app", "marcxml", "marc8", "fuzz/convert/corpus", "fuzz/marcxml/corpus"}) {
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(ZEB_FIXTURES_DIR) / folder)) {
      if (!entry.is_regular_file()) continue;
      for (const auto& run : kRuns)
        cases.push_back({zeb::test::Joined({"f", std::to_string(n), "_", run.suffix}), entry.path(), run.type, run.flags, "0", {}});
      ++n;
    }
  }
  return cases;
}

// Where two texts first differ, for a readable failure.
std::string Difference(const std::string& linux, const std::string& windows) {
  size_t at = 0;
  while (at < linux.size() && at < windows.size() && linux[at] == windows[at]) ++at;
  return "sizes " + std::to_string(linux.size()) + " and " + std::to_string(windows.size()) + ", first difference at " +
         std::to_string(at);
}

}  // namespace

TEST(WindowsBuild, ConvertsEveryFixtureAsTheLinuxBuildDoes) {
  const char* build = std::getenv("ZEB_WINDOWS_BUILD");
  ASSERT_TRUE(build && *build) << "No Windows build to compare with: tools/test.sh builds one and names it in "
                                  "ZEB_WINDOWS_BUILD; configure with -DZEB_SKIP_WINDOWS=ON to leave this test out.";
  // The DLL as it ships, and the test program that drives it.
  const fs::path dll = fs::path(build) / "bin" / "zebconv.dll";
  const fs::path driver = fs::path(build) / "tests" / "bin" / "zeb_win_driver.exe";
  for (const fs::path& file : {dll, driver})
    ASSERT_TRUE(fs::exists(file)) << file << " is missing: build the Windows build first";
  const std::string wine = fs::exists("/usr/lib/wine/wine64") ? "/usr/lib/wine/wine64" : "wine";

  ScratchFolder work;
  std::vector<Case> cases = FixtureCases();
  ASSERT_GT(cases.size(), 100u);
  for (Case& c : GeneratedCases(work.path())) cases.push_back(c);

  // Without a configuration file, with one that changes the fields taken,
  // and with one that has the records' characters decoded and written in
  // UTF-8 (code page 1252 is compared by the engine's tests under wine).
  const std::string configs[] = {"", "S:1\r\nH:852/ab,866/a\r\nB:245/an\r\n", "C:utf-8\r\n"};
  for (const std::string& config : configs) {
    SCOPED_TRACE("holdout.cfg: " + config);
    // The DLL, its driver and the configuration in a folder of their own.
    const fs::path winEngine = work.path() / "win_engine";
    const fs::path winOut = work.path() / "win_out";
    fs::remove_all(winEngine);
    fs::remove_all(winOut);
    fs::create_directories(winEngine);
    fs::create_directories(winOut);
    for (const fs::path& file : {dll, driver}) fs::copy_file(file, winEngine / file.filename());
    if (!config.empty()) WriteBytes(winEngine / "holdout.cfg", config);
    std::string list;
    for (const Case& c : cases) {
      // Joined rather than + chains: GCC 12 sees a false overlap in them.
      const std::string holdings = c.holdings.empty() ? std::string() : Joined({"\t", WinePath(c.holdings)});
      list += Joined({c.name, "\t", std::to_string(c.type), "\t", std::to_string(c.flags), "\t", c.intervening, "\t",
                      WinePath(c.input), holdings, "\n"});
    }
    WriteBytes(work.path() / "cases.txt", list);

    const std::string command = "WINEPREFIX=" + Quoted((fs::path(build) / "wineprefix").string()) + " " +
                                Quoted(wine) + " " + Quoted((winEngine / "zeb_win_driver.exe").string()) + " " +
                                Quoted(WinePath(work.path() / "cases.txt")) + " " + Quoted(WinePath(winOut)) +
                                " </dev/null >" + Quoted((work.path() / "driver.txt").string()) + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadBytes(work.path() / "driver.txt");
    // Its standard output is in text mode: CR LF.
    ASSERT_EQ(ReadBytes(work.path() / "driver.txt"), std::to_string(cases.size()) + " cases\r\n");

    LoadedEngine lin = config.empty() ? LoadedEngine() : LoadedEngine({{"holdout.cfg", config}});
    const fs::path linOut = work.path() / "linux_out";
    fs::remove_all(linOut);
    fs::create_directories(linOut);
    size_t converted = 0;  // cases with output lines, so the comparison is not only of empty files
    for (const Case& c : cases) {
      std::string messages;
      lin.OutputToScreen(reinterpret_cast<intptr_t>(&messages), Collect);
      const std::string out = (linOut / (c.name + ".out")).string(), log = (linOut / (c.name + ".log")).string();
      const std::string input = c.input.string();
      const std::string holdings = c.holdings.string();
      ConvertOptions options =
          zeb::ConvertRequest(c.type, input.c_str(), out.c_str(), log.c_str(), c.intervening.c_str(), c.flags);
      options.holdingsPath = holdings.empty() ? nullptr : holdings.c_str();
      lin.ConvertEx(&options);
      const std::string what = c.name + " (" + c.input.filename().string() + ")";
      const struct {
        const char* kind;
        std::string linux, windows;
      } results[] = {
          {"output", ReadBytes(out), ReadBytes(winOut / (c.name + ".out"))},
          {"log", ReadBytes(log), ReadBytes(winOut / (c.name + ".log"))},
          {"messages", messages, ReadBytes(winOut / (c.name + ".msg"))},
      };
      for (const auto& r : results)
        EXPECT_TRUE(r.linux == r.windows) << what << ": " << r.kind << " differs, " << Difference(r.linux, r.windows);
      ASSERT_FALSE(messages.empty()) << what;
      if (!results[0].linux.empty()) ++converted;
    }
    EXPECT_GT(converted, 20u);
    EXPECT_EQ(lin.files("holdings.dat"), ReadBytes(winEngine / "holdings.dat"));
  }
}
