// Real MARC-8 records decoded as an established MARC tool decodes them:
// every subfield of every data field equals what yaz-marcdump -f MARC-8
// -t UTF-8 makes of it, once both are in form C. Where the two differ on
// purpose, the code tables decide, and the cases below say which way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "charset.h"
#include "fixtures.h"
#include "joined.h"
#include "scratch_folder.h"

namespace {

using namespace zeb::charset;

struct Field {
  std::string tag;
  std::vector<std::string> subfields;  // code and value, undecoded
};

bool Digits(std::string_view s) { return s.find_first_not_of("0123456789") == std::string_view::npos; }

// The data fields of a well-formed record; empty when its leader or
// directory does not hold together.
std::vector<Field> DataFields(std::string_view record) {
  std::vector<Field> fields;
  if (record.size() < 25 || !Digits(record.substr(12, 5))) return fields;
  const size_t base = std::stoul(std::string(record.substr(12, 5)));
  if (base > record.size()) return fields;
  for (size_t entry = 24; entry + 12 < base; entry += 12) {
    const std::string_view e = record.substr(entry, 12);
    if (!Digits(e.substr(3, 9))) return {};
    const size_t length = std::stoul(std::string(e.substr(3, 4)));
    const size_t start = base + std::stoul(std::string(e.substr(7, 5)));
    if (start + length > record.size() || length == 0) return {};
    if (e.substr(0, 2) == "00") continue;
    std::string_view data = record.substr(start, length - 1);
    Field field{std::string(e.substr(0, 3)), {}};
    for (size_t at = data.find('\x1F'); at != std::string_view::npos;) {
      const size_t next = data.find('\x1F', at + 1);
      field.subfields.emplace_back(data.substr(at + 1, next == std::string_view::npos ? next : next - at - 1));
      at = next;
    }
    fields.push_back(std::move(field));
  }
  return fields;
}

std::vector<std::string_view> Records(std::string_view file) {
  std::vector<std::string_view> records;
  while (file.size() >= 5 && Digits(file.substr(0, 5))) {
    const size_t length = std::stoul(std::string(file.substr(0, 5)));
    if (length < 25 || length > file.size()) break;
    records.push_back(file.substr(0, length));
    file.remove_prefix(length);
  }
  return records;
}

std::string Nfc(std::string text) {
  EXPECT_TRUE(ToNfc(text));
  return text;
}

bool HasEscapeOrHighByte(std::string_view record) {
  return std::any_of(record.begin(), record.end(),
                     [](char c) { return c == '\x1B' || static_cast<unsigned char>(c) >= 0x80; });
}

bool HaveYaz() { return std::system("command -v yaz-marcdump >/dev/null && command -v yaz-iconv >/dev/null") == 0; }

std::string Marc8(const std::string& name) { return "marc8/" + name; }

// What the peer tool makes of a file: its command line with {in} and {out}.
std::string Theirs(const std::string& command, const std::filesystem::path& in, const ScratchFolder& scratch) {
  const auto out = scratch.path() / "theirs";
  std::string line = command;
  line.replace(line.find("{in}"), 4, zeb::test::Joined({"'", in.string(), "'"}));
  line.replace(line.find("{out}"), 5, zeb::test::Joined({"'", out.string(), "'"}));
  EXPECT_EQ(std::system(line.c_str()), 0) << line;
  return ReadBytes(out);
}

struct PeerFile {
  const char* name;
  size_t marc8Records;  // in MARC-8 with text beyond ASCII: those compared
};

class PeerRecords : public testing::TestWithParam<PeerFile> {};

TEST_P(PeerRecords, EveryDataFieldAsYazDecodesIt) {
  if (!HaveYaz()) GTEST_SKIP() << "no yaz-marcdump";
  const auto& p = GetParam();
  ScratchFolder scratch;
  const std::string ourBytes = Fixture(Marc8(p.name));
  const std::string theirBytes =
      Theirs("yaz-marcdump -f MARC-8 -t UTF-8 -o marc {in} >{out} 2>/dev/null", FixturePath(Marc8(p.name)), scratch);
  const auto ours = Records(ourBytes);
  const auto converted = Records(theirBytes);
  ASSERT_EQ(ours.size(), converted.size());

  size_t compared = 0;
  for (size_t r = 0; r < ours.size(); ++r) {
    if (ours[r][9] != ' ' || !HasEscapeOrHighByte(ours[r])) continue;
    ++compared;
    const auto fields = DataFields(ours[r]);
    const auto theirFields = DataFields(converted[r]);
    ASSERT_EQ(fields.size(), theirFields.size()) << "record " << r + 1;
    for (size_t f = 0; f < fields.size(); ++f) {
      Marc8Decoder decoder;
      ASSERT_EQ(fields[f].subfields.size(), theirFields[f].subfields.size()) << "record " << r + 1;
      for (size_t s = 0; s < fields[f].subfields.size(); ++s) {
        std::string mine;
        EXPECT_EQ(decoder.Decode(fields[f].subfields[s], mine), 0u);
        EXPECT_EQ(Nfc(mine), Nfc(theirFields[f].subfields[s]))
            << p.name << " record " << r + 1 << " field " << fields[f].tag << " subfield " << s + 1;
      }
    }
  }
  EXPECT_EQ(compared, p.marc8Records);
}

const PeerFile kPeerFiles[] = {
    {"solrmarc__uva_001_2000_marc8.mrc", 306},
    {"solrmarc__u79065.mrc", 1},
    {"MARC-Charset__cjk1.marc", 1},
    {"MARC-Charset__cjk2.marc", 1},
    {"MARC-Charset__cjk3.marc", 1},
    {"MARC-Charset__cjk4.marc", 1},
    {"MARC-Charset__cyrillic.marc", 1},
    {"MARC-Charset__hebrew1.marc", 1},
    {"MARC-Charset__hebrew2.marc", 1},
    {"MARC-Charset__hebrew3.marc", 1},
    {"MARC-Charset__hebrew4.marc", 1},
};

INSTANTIATE_TEST_SUITE_P(Files, PeerRecords, testing::ValuesIn(kPeerFiles),
                         [](const auto& param) {
                           std::string name = param.param.name;
                           std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                           return name;
                         });

size_t Count(std::string_view text, std::string_view what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

std::string WithoutJoiners(std::string text) {
  for (std::string_view joiner : {"\u200C", "\u200D"})
    for (size_t at; (at = text.find(joiner)) != std::string::npos;) text.erase(at, joiner.size());
  return text;
}

// Lines of MARC-8 text outside records (Farsi with its joiners, Vietnamese
// with two marks on a letter, double diacritics), one at a time through
// yaz-iconv.
TEST(PeerLines, EachLineAsYazDecodesIt) {
  if (!HaveYaz()) GTEST_SKIP() << "no yaz-iconv";
  size_t lines = 0;
  for (const char* name : {"MARC-Charset__farsi.marc", "MARC-Charset__strings.marc8"}) {
    const std::string text = Fixture(Marc8(name));
    std::string_view rest = text;
    while (!rest.empty()) {
      const size_t end = rest.find('\n');
      const std::string_view line = rest.substr(0, end);
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
      ScratchFolder scratch;
      scratch.Write("line", std::string(line));
      const std::string theirs = Theirs("yaz-iconv -f MARC8 -t UTF-8 {in} >{out}", scratch.path() / "line", scratch);
      Marc8Decoder decoder;
      std::string mine;
      EXPECT_EQ(decoder.Decode(line, mine), 0u);
      // yaz drops the joiners 0x8D and 0x8E, which Farsi needs; the code
      // tables give them as U+200D and U+200C, as MARC::Charset does.
      EXPECT_EQ(Count(mine, "\u200C"), Count(line, "\x8E")) << name << " line " << lines + 1;
      EXPECT_EQ(Count(mine, "\u200D"), Count(line, "\x8D")) << name << " line " << lines + 1;
      EXPECT_EQ(Nfc(WithoutJoiners(mine)), Nfc(theirs)) << name << " line " << lines + 1;
      ++lines;
    }
  }
  EXPECT_EQ(lines, 7u);
}

}  // namespace
