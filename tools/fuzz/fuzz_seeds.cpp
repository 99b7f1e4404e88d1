// Writes the seed corpus of the fuzz targets: small valid files and the broken
// files that vendors send, one folder per target.
//
//   fuzz_seeds <folder>     writes <folder>/convert, marcxml, holdings, config, batch and damage
//
// The seeds only start the fuzzing; tools/fuzz/run.sh writes them afresh
// before every run, and what the targets learn from them is kept, minimised,
// in tests/fixtures/fuzz/<target>/corpus.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "record_builder.h"

namespace fs = std::filesystem;
using namespace zeb::test;

namespace {

using Seeds = std::vector<std::pair<std::string, std::string>>;

// One NUL byte as a string, built from a count because a string built from a literal stops at its
// first NUL; joined with +, it puts a real NUL into the seeds.
const std::string kNul(1, '\0');

// A bibliographic record with a control number in 001, one ISSN in 022 $a and a title in 245 with
// a fixed $b. A holdings record whose 004 holds the same text as this 001 is its pair.
std::string Bib(const std::string& control, const std::string& issn, const std::string& title) {
  return BuildRecord({Control("001", control), Data("022", ' ', ' ', {{'a', issn}}),
                      Data("245", '1', '0', {{'a', title}, {'b', "weekly"}})});
}

// A holdings record whose 004 carries the control number it points to; its 852 and 866 are the
// same in every call, so seeds differ only in the two numbers.
std::string Holdings(const std::string& control, const std::string& link) {
  return BuildRecord({Control("001", control), Control("004", link),
                      Data("852", ' ', ' ', {{'a', "DLC"}, {'h', "QH1"}}),
                      Data("866", '4', '0', {{'8', "0"}, {'a', "v.1-v.10"}, {'z', "Lacks v.5"}})});
}

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Seeds for the convert target: whole files of binary records, then files broken in one place.
// Most broken records are followed by a good group, so each such seed also holds records to be
// read after the break.
Seeds ConvertSeeds() {
  const std::string bib = Bib("12345678", "0028-0836", "Nature");
  const std::string holdings = Holdings("98765", "12345678");
  // A holdings record with its bib behind it, paired because 004 and 001 both hold 12345678;
  // holdings_after_bib puts the same two the other way round.
  const std::string group = holdings + bib;
  // The first five bytes of a record are its length. length_zero puts 00000 where the next record
  // begins, length_five claims a five-byte record with nothing behind it, and four_chars_left
  // leaves fewer bytes than a length needs. The length_ seeds built with substr(5) swap only those
  // five bytes of bib. two_groups pairs its second holdings with the Science record through
  // 00280836, while other_link points at 55555555, which no record here carries.
  Seeds seeds = {
      {"empty", ""},
      {"group", group},
      {"bib_only", bib},
      {"holdings_only", holdings},
      {"two_groups", group + Holdings("98766", "00280836") + Bib("00280836", "1234567X", "Science")},
      {"holdings_after_bib", bib + holdings},
      {"other_link", Holdings("98766", "55555555") + bib},
      {"trailing_lf", group + "\n"},
      {"trailing_crlf", group + "\r\n"},
      {"length_zero", group + "00000" + bib},
      {"length_five", group + "00005"},
      {"four_chars_left", group + "0012"},
      {"truncated_record", group + bib.substr(0, bib.size() / 2)},
      {"truncated_leader", group + bib.substr(0, 15)},
      {"length_letter", holdings + "0a714" + bib.substr(5)},
      {"length_blank", holdings + " 0096" + bib.substr(5)},
      {"length_high_bytes", holdings + "\x80\xff\x31\x32\x33" + bib.substr(5)},
      {"ctrl_z_in_record", holdings + bib.substr(0, 40) + "\x1a" + bib.substr(41)},
      {"crlf_in_record", holdings + bib.substr(0, 60) + "\r\n" + bib.substr(62) + bib},
      {"intervening_blanks", holdings + "  " + bib + "  "},
  };

  // Broken structure inside one record, each followed by a good group.
  auto edited = [&](const std::string& name, std::string record, size_t pos, size_t width, long value) {
    // record is a copy taken by value, so each edit starts again from the untouched record; the
    // damaged record is then followed by the good group.
    PutDigits(record, pos, width, value);
    seeds.emplace_back(name, record + group);
  };
  // Lengths that do not end on the record's terminator.
  edited("length_short", bib, 0, 5, static_cast<long>(bib.size()) - 4);
  // length_short sets the length field four below the real size, so it claims an end four bytes
  // before the terminator; here the claimed end lies four bytes into the group that follows.
  edited("length_long", bib, 0, 5, static_cast<long>(bib.size()) + 4);
  seeds.emplace_back("terminator_twice", bib + "\x1d" + group);
  seeds.emplace_back("terminator_missing_at_end", group + bib.substr(0, bib.size() - 1));
  // Leader bytes 12 to 16 hold the base address of the data. 99999 lies past the record's end, 30
  // falls inside the directory that starts after the 24-byte leader, and 0 points at the leader
  // itself.
  edited("base_past_end", bib, 12, 5, 99999);
  edited("base_below_directory", bib, 12, 5, 30);
  edited("base_zero", bib, 12, 5, 0);
  // A directory entry holds a three-character tag, a four-digit field length and a five-digit
  // start, so offset 7 is the start and offset 3 is the length.
  edited("start_past_end", bib, DirEntry(1) + 7, 5, 99990);
  edited("field_length_past_end", bib, DirEntry(2) + 3, 4, 9999);
  edited("field_length_zero", bib, DirEntry(2) + 3, 4, 0);
  std::string letters = bib;
  // The base address, and in the next seed one entry's field length, keep their width but hold
  // characters that are not digits.
  letters.replace(12, 5, "0a0 6");
  seeds.emplace_back("base_with_letters", letters + group);
  std::string entryLetters = bib;
  entryLetters.replace(DirEntry(1) + 3, 4, "00x4");
  seeds.emplace_back("entry_with_letters", entryLetters + group);
  std::string noTerminator = bib;
  // The byte just before the base address, where the directory's terminator stands, becomes an
  // ordinary letter.
  noTerminator[BaseAddress(bib) - 1] = 'X';
  seeds.emplace_back("directory_without_terminator", noTerminator + group);
  seeds.emplace_back("fields_without_terminators",
                     BuildRecord({Raw("001", "12345678"), Raw("022", "  \x1f" "a0028-0836"),
                                  Raw("245", "10\x1f" "aNature")}) +
                         group);
  // The 022 has no subfield delimiter, and 245 ends in a record terminator where a field
  // terminator belongs; unlike the seeds above, no good group follows.
  seeds.emplace_back("no_subfields", BuildRecord({Control("001", "1"), Raw("022", "  0028-0836\x1e"),
                                                  Raw("245", "10\x1d")}));
  // Bytes above 0x7f appear in the control number, the ISSN and the title, among them 0xff, which
  // no UTF-8 text holds.
  seeds.emplace_back("high_bytes_in_values",
                     BuildRecord({Control("001", "\xe9\xe9" "123"), Data("022", ' ', ' ', {{'a', "\xb0" "0028-0836\xff"}}),
                                  Data("245", '1', '0', {{'a', "\xc3\xa9t\xc3\xa9 \x80\xff"}})}));
  // Lengths counted in UTF-8 characters, as some exports count them: whole,
  // and with the directory still counting bytes.
  const std::string utf8 = Bib("23456789", "0031-9228", "P\xc3\xa8re No\xc3\xabl \xe2\x80\x94 \xf0\x9d\x84\x9e");
  seeds.emplace_back("lengths_in_characters", CountedInCharacters(utf8) + group);
  seeds.emplace_back("length_in_characters_only", CountedInCharacters(utf8, false) + group);
  seeds.emplace_back("letters_only_001", BuildRecord({Control("001", "ocm"), Data("245", '1', '0', {{'a', "T"}})}));
  seeds.emplace_back("issn_odd", BuildRecord({Control("001", "1"), Data("022", ' ', ' ', {{'a', "12345"}}),
                                              Data("022", ' ', ' ', {{'a', "ISSN 1234-567X (print)"}})}));

  // Tables at their limits.
  seeds.emplace_back("pending_500", Repeat(Holdings("1", "2"), 500));
  // Each holdings record links to 2, which no record carries until the bib that closes
  // pending_501. The two seeds differ by one waiting holdings record, one on each side of 500.
  seeds.emplace_back("pending_501", Repeat(Holdings("1", "2"), 501) + Bib("2", "0028-0836", "Pending"));
  std::vector<Field> issns = {Control("001", "2")};
  for (int i = 0; i < 600; ++i) issns.push_back(Data("022", ' ', ' ', {{'a', "00280836"}}));
  seeds.emplace_back("issn_600", BuildRecord(issns));
  // The same list one field longer, so issn_600 and issn_601 differ by a single 022.
  issns.push_back(Data("022", ' ', ' ', {{'a', "00280836"}}));
  seeds.emplace_back("issn_601", BuildRecord(issns));

  // A record of 99999 characters, the most a length field can say: notes of
  // 9000 characters each (a field holds at most 9999), the last one trimmed.
  std::vector<Field> fields = {Control("001", "3"), Data("022", ' ', ' ', {{'a', "0028-0836"}}),
                               Data("245", '1', '0', {{'a', "Long"}})};
  // Eleven notes of 9000 characters come to 99000, leaving room under 99999 for the leader, the
  // directory and the other fields.
  for (int i = 0; i < 11; ++i) fields.push_back(Data("500", ' ', ' ', {{'a', std::string(9000, 'n')}}));
  fields.push_back(Data("500", ' ', ' ', {{'a', "n"}}));
  // The shortfall from 99999 of the record as built with a one-character last note. Growing that
  // note by shortBy characters grows the record by as many, since its field length stays four
  // digits. If the first build measured 99300 bytes, shortBy is 699 and the last note becomes 700
  // characters. The first build must stay under 99999 for the unsigned difference to hold.
  const size_t shortBy = 99999 - BuildRecord(fields).size();
  fields.back() = Data("500", ' ', ' ', {{'a', std::string(1 + shortBy, 'n')}});
  seeds.emplace_back("record_99999", BuildRecord(fields));
  return seeds;
}

Seeds HoldingsSeeds() {
  // Rows are comma-separated and end in CR LF. row0 and row1 together make built_in, and
  // twenty_rows and twenty_one_rows add 18 or 19 copies of own, for 20 or 21 rows in all.
  const std::string row0 = "OCLC Serials Union List,22,a,245,anp,1,3,,852,abhIt,866,a,866,z*,0,,0,,\r\n";
  const std::string row1 = "USMARC,22,a,245,anp,1,3,,852,abhIt,866,a,866,z*,0,,0,,\r\n";
  const std::string own = "Vendor X,22,ay,245,abnp,0,5,,852,bh,866,a,866,z*,867,a,868,a,\r\n";
  return {
      {"empty", ""},
      {"built_in", row0 + row1},
      {"three_rows", row0 + row1 + own},
      {"twenty_rows", row0 + row1 + Repeat(own, 18)},
      {"twenty_one_rows", row0 + row1 + Repeat(own, 19)},
      {"row0_only", row0},
      {"lf_only", "A,1,a,2,b,0,1,,866,a,0,,0,,0,,0,,\nB,3,c,4,d,1,0,,0,,0,,0,,0,,0,,\n"},
      {"last_line_without_end", row0 + row1 + "Vendor X,22,a,245,a,1,0,,"},
      {"few_fields", row0 + row1 + "Short,22\r\n"},
      {"count_above_five", row0 + row1 + "Many,22,a,245,a,1,9,,1,a,2,b,3,c,4,d,5,e,6,f,7,g,\r\n"},
      {"negative_count", row0 + row1 + "Neg,22,a,245,a,1,-3,,1,a,0,,0,,0,,0,,\r\n"},
      {"line_begins_with_nul", row0 + row1 + kNul + "X,1,a,2,b,1,0,,\r\n" + own},
      {"nul_inside", row0 + "US" + kNul + "MARC,22,a,245,anp,1,3,,852,abhIt,\r\n" + own},
      {"long_texts", row0 + row1 + std::string(40, 'N') + ",22,abcdefghij,245,klmnopqrs,1,1,," +
                         "852," + std::string(30, 't') + ",0,,0,,0,,0,,\r\n"},
      {"big_numbers", row0 + row1 + "Big,99999,a,-40000,b,65537,5,, 852,a,+866,b,x,c,--1,d,2x,e,\r\n"},
      {"ctrl_z", row0 + row1 + "Cut,22,a\x1a,245,a,1,0,,\r\n"},
      {"lone_cr", row0 + row1 + "Cr\rName,22,a,245,a,1,0,,\r\n"},
      {"extra_fields", row0 + row1 + "Extra,22,a,245,a,1,1,,866,a,0,,0,,0,,0,,more,fields,here,\r\n"},
  };
}

// Seeds for the MARCXML target: a holdings-and-bib pair written as MARC XML, then other wrappers,
// namespaces and malformed documents around it.
Seeds MarcXmlSeeds() {
  const std::string slim = "http://www.loc.gov/MARC21/slim";
  const std::string holdings =
      "<record><leader>00000nx  a2200000   4500</leader><controlfield tag=\"001\">98765</controlfield>"
      "<controlfield tag=\"004\">12345678</controlfield><datafield tag=\"852\" ind1=\" \" ind2=\" \">"
      "<subfield code=\"a\">DLC</subfield><subfield code=\"h\">QH1</subfield></datafield></record>";
  // The title mixes an escaped ampersand, a CDATA section holding markup and a numeric character
  // reference, so one subfield needs all three kinds of unescaping.
  const std::string bib =
      "<record><leader>00000nas a2200000   4500</leader><controlfield tag=\"001\">12345678</controlfield>"
      "<datafield tag=\"022\" ind1=\" \" ind2=\" \"><subfield code=\"a\">0028-0836</subfield></datafield>"
      "<datafield tag=\"245\" ind1=\"1\" ind2=\"0\"><subfield code=\"a\">Nature &amp; <![CDATA[<b>]]>"
      "&#xE9;</subfield></datafield></record>";
  const std::string collection = "<?xml version=\"1.0\"?>\n<collection xmlns=\"" + slim + "\">\n" + holdings + bib +
                                 "\n</collection>\n";
  // long_codes keeps bib up to its 245 indicators and gives it a two-character ind1 and subfield
  // code. oai_mismatched inserts the namespace at offset 7, just past the tag name of <record, and
  // closes the record with a misspelt tag.
  return {
      {"collection", collection},
      {"prefixed", "<m:collection xmlns:m=\"" + slim + "\"><m:record><m:leader>00000nas a2200000   4500</m:leader>"
                   "<m:controlfield tag=\"001\">1</m:controlfield></m:record></m:collection>"},
      {"no_namespace", "\xEF\xBB\xBF <collection>" + holdings + bib + "</collection>"},
      {"oai", "<OAI-PMH xmlns=\"http://www.openarchives.org/OAI/2.0/\"><record><metadata><record xmlns=\"" + slim +
                  "\"><leader>00000nas a2200000   4500</leader></record></metadata></record></OAI-PMH>"},
      {"entities", "<!DOCTYPE c [<!ENTITY t \"Nature\">]><c>" + bib + "<record>&t;</record></c>"},
      {"bad_records", "<collection><record/><record><leader>short</leader></record><record><leader>00000nas "
                      "a2200000   4500</leader><controlfield tag=\"1\">x</controlfield></record></collection>"},
      {"cut_short", collection.substr(0, collection.size() / 2)},
      {"empty_collection", "<collection/>"},
      {"schema_location", "<collection xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                          "xsi:schemaLocation=\"" + slim + " marc.xsd\">" + holdings + bib + "</collection>"},
      {"unqualified_wrapper", "<list><record><header/><metadata>" + holdings + "</metadata></record></list>"},
      {"long_codes", "<collection>" + bib.substr(0, bib.find("ind1=\"1\"")) + "ind1=\"10\"><subfield code=\"ab\">x"
                     "</subfield></datafield></record></collection>"},
      {"oai_mismatched", "<OAI-PMH xmlns=\"http://www.openarchives.org/OAI/2.0/\"><record><metadata>" +
                             std::string(holdings).insert(7, " xmlns=\"" + slim + "\"") +
                             "</metadata></recrd></OAI-PMH>"},
  };
}

// Seeds for the config target: lines made of a letter, a colon and a value. long_line has no
// newline after its 300 characters, so D:after the cut sits on the same line; cut_at_limit starts
// with a 1010-character line before a good H line.
Seeds ConfigSeeds() {
  return {
      {"empty", ""},
      {"example", "I:Holdings:\nD:See the library catalogue\nH:852/ab,866/a*\nF:1\nS:1\n"},
      {"crlf", "I:Holdings:\r\nB:22/a,245/anp\r\nL:run.log\r\n"},
      {"repeated_keys", "I:\nI:Second\nD:first\nD:second\nS:1\nS:x\n"},
      {"ignored_lines", " I:blank first\ni:lower\nI no colon\n\nF:0\n"},
      {"unknown_type", "F:2\n"},
      {"negative_type", "F:-1\nH:866\n"},
      {"big_type", "F:65537\n"},
      {"field_lists", "H:852/a,866,,245/ab*\nB:22 / a, 245 / a n p,,,,,,\n"},
      {"seven_items", "H:1,2,3,4,5,6,7\nB:,\n"},
      {"kept_nothing", "H:- . ;\nB:!!\n"},
      {"long_tag", "H:123456789012345/a\n"},
      {"long_line", "I:" + std::string(300, 'x') + "D:after the cut\n"},
      {"cut_at_limit", std::string(1010, '#') + "\nH:852/abhIt,866/a\n"},
      {"nul_inside", "I:before" + kNul + "after\nD:late\n"},
      {"ctrl_z", "I:before\x1a\nD:after\n"},
  };
}

Seeds BatchSeeds() {
  // Texts in the order of the entry point's arguments, then the Perl root and
  // the engine's folder, separated by NUL.
  auto join = [](const std::vector<std::string>& texts) {
    std::string out;
    // The first text has no NUL before it, so n texts give n - 1 separators and empty texts give
    // adjacent NULs: empty_delimiter is in.txt followed by six NULs.
    for (size_t i = 0; i < texts.size(); ++i) out += (i ? kNul : "") + texts[i];
    return out;
  };
  // 509 plain letters put a two-byte UTF-8 sequence at bytes 509 and 510, so a cut between them
  // splits a character.
  const std::string utf8Cut = std::string(509, 'm') + "\xc3\xa9" + "tail";
  return {
      {"plain", join({"C:\\Data\\serials.txt", "D:\\Load"})},
      {"worked_example", join({"C:\\Data\\serials.txt", "D:\\Load", "C:\\Data\\fix1.txt;C:\\Data\\fix2.txt",
                               "dedupekey.pl", "Ask at the desk", "Holdings:", "#", "C:\\Perl", "C:\\Conv\\"})},
      {"empty_delimiter", join({"in.txt", "", "", "", "", "", ""})},
      {"reserved_filter", join({"in.txt", "out\\", ";a.fix;;b.fix;", "HDM.PL"})},
      {"filter_path", join({"in.txt", "out/", "", "C:\\scripts\\lhindex.pl", "", "", "|"})},
      {"special_characters", join({"a \"b\" %PATH% ^&|<>", "dir with blanks", "x%y.fix;\"q\".fix", "f&g.pl",
                                   "50% off & \"more\"", "line\r\nbreak", "a b", "C:\\Perl \"5\"", "C:\\%Conv%\\"})},
      {"long_messages", join({"in.txt", "", "", "", std::string(600, 'd'), utf8Cut, "\t"})},
  };
}

// The damage target's inputs are choices: a few fixed byte patterns, and
// bytes from a fixed sequence.
Seeds DamageSeeds() {
  Seeds seeds = {{"all_zero", std::string(64, '\0')}, {"all_ones", std::string(256, '\xff')}};
  uint32_t state = 20261218;
  for (int n = 0; n < 8; ++n) {
    std::string bytes(512, '\0');
    for (char& c : bytes) {
      // One linear congruential step, wrapping modulo 2^32 as uint32_t arithmetic does. The top
      // byte is kept because the low bits of such a generator repeat with short periods. state
      // carries over, so sequence_1 continues where sequence_0 stopped and every run of the
      // program writes the same bytes.
      state = state * 1103515245u + 12345u;
      c = static_cast<char>(state >> 24);
    }
    seeds.push_back({"sequence_" + std::to_string(n), bytes});
  }
  return seeds;
}

void WriteSeeds(const fs::path& folder, const Seeds& seeds) {
  fs::create_directories(folder);
  for (const auto& [name, bytes] : seeds) WriteBytes((folder / name).string(), bytes);
}

}  // namespace

// Exits with 2 and a usage line unless given exactly one folder. A failure in create_directories
// throws and ends the program, so no later folder is written.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
    return 2;
  }
  const fs::path root = argv[1];
  WriteSeeds(root / "convert", ConvertSeeds());
  WriteSeeds(root / "marcxml", MarcXmlSeeds());
  WriteSeeds(root / "holdings", HoldingsSeeds());
  WriteSeeds(root / "config", ConfigSeeds());
  WriteSeeds(root / "batch", BatchSeeds());
  WriteSeeds(root / "damage", DamageSeeds());
  return 0;
}
