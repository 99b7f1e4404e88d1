// zebrinet formats and zebrinet format save, through the engine's format
// table and its holdings.dat.
#include <gtest/gtest.h>

#include "cli_run.h"

namespace {

const std::string kBuiltInRow = ",22,a,245,anp,1,3,,852,abhIt,866,a,866,z*,0,,0,,\r\n";

TEST(Formats, ListsTheTableForPeopleAndAsJson) {
  ProgramCopy zebrinet;
  CliResult r = zebrinet.Run({"formats"});
  EXPECT_EQ(r.status, 0);
  // Columns are padded to a fixed width. The two built-in rows differ only in row number and name.
  EXPECT_EQ(r.out,
            "Row  Name                     ISSN   Title    Separate  Message fields\n"
            "  0  OCLC Serials Union List  022/a  245/anp  yes       852/abhIt 866/a 866/z*\n"
            "  1  USMARC                   022/a  245/anp  yes       852/abhIt 866/a 866/z*\n");
  r = zebrinet.Run({"formats", "--json"});
  EXPECT_EQ(r.status, 0);
  // Both built-in rows have the same fields, so their JSON text is shared.
  const std::string fields =
      "\"issn\": {\"tag\": 22, \"subfields\": \"a\"}, \"title\": {\"tag\": 245, \"subfields\": \"anp\"}, "
      "\"separateHoldings\": 1, \"holdingsFollow\": false, "
      "\"messageFields\": [{\"tag\": 852, \"subfields\": \"abhIt\"}, "
      "{\"tag\": 866, \"subfields\": \"a\"}, {\"tag\": 866, \"subfields\": \"z*\"}]}";
  EXPECT_EQ(r.out, "[\n  {\"row\": 0, \"name\": \"OCLC Serials Union List\", " + fields +
                       ",\n  {\"row\": 1, \"name\": \"USMARC\", " + fields + "\n]\n");
}

TEST(Formats, ASavedFormatIsListedBackStoredAndUsed) {
  ProgramCopy zebrinet;
  // --holdings may be repeated, and each takes a comma list of tag/codes pairs. The ISSN tag 022
  // is stored as 22.
  CliResult r = zebrinet.Run({"format", "save", "Local serials", "--issn", "022/a", "--title", "245/ab",
                              "--holdings", "852/b,500/ab,500/cd*", "--holdings", "866/z*"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Added format 'Local serials' as row 2\n");
  // 500/ab and 500/cd* are merged into one 500 entry, with the star stored after each code it
  // marks: ab plus cd* gives abc*d*. Without --separate the flag is 0.
  EXPECT_EQ(zebrinet.Read("holdings.dat"), "OCLC Serials Union List" + kBuiltInRow + "USMARC" + kBuiltInRow +
                                               "Local serials,22,a,245,ab,0,3,,852,b,500,abc*d*,866,z*,0,,0,,\r\n");
  r = zebrinet.Run({"formats"});
  EXPECT_NE(r.out.find("\n  2  Local serials            022/a  245/ab   no        852/b 500/abc*d* 866/z*\n"),
            std::string::npos)
      << r.out;

  // The same name in any case replaces the row.
  r = zebrinet.Run({"format", "save", "LOCAL SERIALS", "--issn", "22/a", "--title", "245/a", "--separate"});
  // Replacing keeps row 2 and takes the new name's letter case. Omitting --holdings leaves no
  // message fields.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Replaced format 'LOCAL SERIALS' as row 2\n");
  r = zebrinet.Run({"formats", "--json"});
  EXPECT_NE(r.out.find("{\"row\": 2, \"name\": \"LOCAL SERIALS\", \"issn\": {\"tag\": 22, \"subfields\": \"a\"}, "
                       "\"title\": {\"tag\": 245, \"subfields\": \"a\"}, \"separateHoldings\": 1, "
                       "\"holdingsFollow\": false, "
                       "\"messageFields\": []}\n]"),
            std::string::npos)
      << r.out;

  // A conversion with it takes the title from its fields.
  r = zebrinet.Run({"convert", ZEB_FIXTURES_DIR "/app/nature.marc", "out.txt", "--format", "local serials"});
  // The lower-case name in --format finds the row, and the engine reports it under its stored
  // name.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("type LOCAL SERIALS"), std::string::npos) << r.err;
  EXPECT_EQ(ReadBytes(zebrinet.work() + "out.txt").rfind("0028-0836\tNature.", 0), 0u)
      << ReadBytes(zebrinet.work() + "out.txt");
}

// --holdings-follow implies --separate and stores flag 2; saving the same
// format again without it stores what the other options say.
TEST(Formats, HoldingsThatFollowAreSavedAsFlag2AndListedBack) {
  const struct {
    std::vector<std::string> options;
    const char* flag;   // in holdings.dat
    const char* shown;  // in the table
    const char* json;
  } cases[] = {
      {{"--holdings-follow"}, "2", "yes, following", "\"separateHoldings\": 2, \"holdingsFollow\": true"},
      {{"--separate"}, "1", "yes", "\"separateHoldings\": 1, \"holdingsFollow\": false"},
      {{"--separate", "--holdings-follow"}, "2", "yes, following",
       "\"separateHoldings\": 2, \"holdingsFollow\": true"},
      {{}, "0", "no", "\"separateHoldings\": 0, \"holdingsFollow\": false"},
  };
  // One copy serves all cases, and each save replaces the Local row, so the cases run in order on
  // the same row 2.
  ProgramCopy zebrinet;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    std::vector<std::string> arguments = {"format", "save", "Local", "--issn", "022/a", "--title", "245/a"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    CliResult r = zebrinet.Run(arguments);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string table = zebrinet.Read("holdings.dat");
    // The flag is the sixth field, after the name, the ISSN tag and codes, and the title tag and
    // codes.
    EXPECT_NE(table.find("\nLocal,22,a,245,a," + std::string(c.flag) + ",0,"), std::string::npos) << table;
    r = zebrinet.Run({"formats"});
    const size_t row = r.out.find("\n  2  Local  ");
    ASSERT_NE(row, std::string::npos) << r.out;
    // Cuts out row 2's line, from just after its leading line feed up to the next line feed.
    const std::string line = r.out.substr(row + 1, r.out.find('\n', row + 1) - row - 1);
    // The last column, as no message fields follow it.
    EXPECT_TRUE(line.ends_with("245/a    " + std::string(c.shown))) << line;
    r = zebrinet.Run({"formats", "--json"});
    EXPECT_NE(r.out.find("\"name\": \"Local\", \"issn\": {\"tag\": 22, \"subfields\": \"a\"}, \"title\": {\"tag\": 245, "
                         "\"subfields\": \"a\"}, " +
                         std::string(c.json) + ", \"messageFields\": []}"),
              std::string::npos)
        << r.out;
  }
}

TEST(Formats, WhatTheEngineDoesNotStoreIsReported) {
  ProgramCopy zebrinet;
  const std::vector<std::string> fields = {"--issn", "022/a", "--title", "245/a"};
  // Saves a format with the fixed ISSN and title fields and returns the result of the run.
  auto save = [&](const std::string& name) {
    std::vector<std::string> arguments = {"format", "save", name};
    arguments.insert(arguments.end(), fields.begin(), fields.end());
    return zebrinet.Run(arguments);
  };
  // A comma cannot be written to holdings.dat.
  CliResult r = save("Serials, local");
  // When the engine does not store the row, the program reports it with status 1, and the listing
  // gains nothing.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("the engine did not store the format 'Serials, local'"), std::string::npos) << r.err;
  EXPECT_EQ(zebrinet.Run({"formats", "--json"}).out.find("Serials, local"), std::string::npos);

  // The table holds 20 formats.
  for (int i = 2; i < 20; ++i) ASSERT_EQ(save("Format " + std::to_string(i)).status, 0) << i;
  // Rows 0 and 1 are built in, so names 2 to 19 fill all 20 rows before this copy is taken.
  const std::string full = zebrinet.Read("holdings.dat");
  r = save("One too many");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("its table is full (20 formats)"), std::string::npos) << r.err;
  // The refused 21st row leaves holdings.dat byte for byte as it was.
  EXPECT_EQ(zebrinet.Read("holdings.dat"), full);
  // A row of the full table can still be replaced.
  EXPECT_EQ(save("format 19").status, 0);
}

TEST(Formats, ARefusedDefinitionChangesNothing) {
  ProgramCopy zebrinet;
  zebrinet.Run({"formats"});  // the engine's first load writes holdings.dat
  const std::string before = zebrinet.Read("holdings.dat");
  // The codes a through w are 23 subfield codes, one over the limit. The program refuses them as a
  // usage error with status 64, and holdings.dat stays as the first load wrote it.
  const CliResult r = zebrinet.Run({"format", "save", "USMARC", "--issn", "022/a", "--title", "245/anp",
                                    "--holdings", "852/abcdefghijklmnopqrstuvw"});
  EXPECT_EQ(r.status, 64);
  EXPECT_NE(r.err.find("at most 22 subfield codes"), std::string::npos) << r.err;
  EXPECT_EQ(zebrinet.Read("holdings.dat"), before);
}

}  // namespace
