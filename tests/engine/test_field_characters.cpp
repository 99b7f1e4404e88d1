// The characters of the fields a run writes, in each setting.
#include "field_characters.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using zeb::FieldCharacters;
using zeb::OutputCharset;
using zeb::RecordEncoding;

// A leader whose position 9 is `coding`, and the rest of a record.
std::string Record(char coding, std::string_view rest) {
  std::string record = "00000nas  2200000   4500";
  record[9] = coding;
  record.append(rest);
  return record;
}

TEST(RecordEncoding, LeaderSaysWhatTheTextIsUnlessItIsUtf8ThatSaysMarc8) {
  EXPECT_EQ(zeb::EncodingOf(Record('a', "Le P\xE1" "ere"), false), RecordEncoding::kUtf8);
  EXPECT_EQ(zeb::EncodingOf(Record(' ', "Le P\xE1" "ere"), false), RecordEncoding::kMarc8);
  EXPECT_EQ(zeb::EncodingOf(Record(' ', "Nature"), false), RecordEncoding::kMarc8);
  EXPECT_EQ(zeb::EncodingOf(Record(' ', "Le Père"), false), RecordEncoding::kUtf8Mislabelled);
  // XML records are Unicode whatever their leader says.
  EXPECT_EQ(zeb::EncodingOf(Record(' ', "Le P\xE1" "ere"), true), RecordEncoding::kUtf8);
  EXPECT_EQ(zeb::EncodingOf("", false), RecordEncoding::kMarc8);
}

TEST(RecordEncoding, AFieldThatIsNotUtf8SettlesItForItsRecord) {
  // UTF-8 in the record's first field, MARC-8 in its second.
  const std::string record = Record(' ', "10\x1F" "aPère\x1E" "10\x1F" "aP\xE1" "ere\x1E");
  const size_t marc8 = record.find('\xE1');
  const size_t utf8 = record.find('\xC3');
  struct Case {
    const char* name;
    std::string_view field;
  } cases[] = {
      {"no field", {}},
      {"the MARC-8 field from its mark", std::string_view(record).substr(marc8)},
      {"the UTF-8 field", std::string_view(record).substr(utf8, 4)},
      // A second byte of a character says nothing about the record
      {"inside a character", std::string_view(record).substr(utf8 + 1)},
      {"text of another record", "\xE1" "ere"},
  };
  for (const Case& c : cases) EXPECT_EQ(zeb::EncodingOf(record, false, c.field), RecordEncoding::kMarc8) << c.name;
  // A record that is UTF-8 throughout is read as UTF-8 whatever field is
  // given, even a piece of a character that looks broken on its own.
  const std::string utf8Record = Record(' ', "10\x1F" "aPère\x1E");
  const size_t second = utf8Record.find('\xA8');
  EXPECT_EQ(zeb::EncodingOf(utf8Record, false, std::string_view(utf8Record).substr(second)),
            RecordEncoding::kUtf8Mislabelled);
  EXPECT_EQ(zeb::EncodingOf(utf8Record, false, "\xE1" "ere"), RecordEncoding::kUtf8Mislabelled);
}

// A 245 with a mark before its letter in $a, a Cyrillic escape in $b that
// holds for $c, whose code is still the letter c.
const std::string kMarc8Field = "10\x1F" "aLe P\xE1" "ere\x1F" "b\x1B(Na\x1F" "cb\x1E";

TEST(FieldCharacters, ConvertsValuesAndKeepsDelimitersCodesAndIndicators) {
  struct Case {
    OutputCharset output;
    std::string_view field;
    size_t lost;
  };
  const Case cases[] = {
      {OutputCharset::kAsRead, kMarc8Field, 0},
      {OutputCharset::kUtf8, "10\x1F" "aLe Père\x1F" "bА\x1F" "cБ\x1E", 0},
      {OutputCharset::kCp1252, "10\x1F" "aLe P\xE8re\x1F" "b?\x1F" "c?\x1E", 2},
  };
  for (const auto& c : cases) {
    FieldCharacters text(c.output);
    text.StartRecord(Record(' ', kMarc8Field), false);
    EXPECT_EQ(text.Field(kMarc8Field, false), c.field);
    EXPECT_EQ(text.Lost(), c.lost);
    EXPECT_EQ(text.Unreadable(), 0u);
  }
}

TEST(FieldCharacters, SubfieldsKnownPlainAreNotReadAgain) {
  // Plain $a and $b, then $c with a mark and an escape that holds for $d.
  const std::string field = "10\x1F" "aone\x1F" "btwo\x1F" "cP\xE1" "ere\x1B(N\x1F" "dWOJNA\x1E";
  const size_t c = field.find("\x1F" "c");
  FieldCharacters text(OutputCharset::kUtf8);
  text.StartRecord(Record(' ', field), false);
  const std::string whole(text.Field(field, false));
  EXPECT_EQ(whole, "10\x1F" "aone\x1F" "btwo\x1F" "cPère\x1F" "dвойна\x1E");
  // Given where the subfield that needs reading starts, the answer starts there.
  EXPECT_EQ(text.Field(field, false, c, c + 3), whole.substr(c));
  EXPECT_EQ(text.Field(field, false, c), whole.substr(c));
  // A field whose only byte that is not plain is a control character reads
  // as it stands.
  const std::string control = "10\x1F" "aone\x1F" "bt\x01o\x1E";
  const size_t b = control.find("\x1F" "b");
  EXPECT_EQ(text.Field(control, false, b, control.find('\x01')), control.substr(b));
}

// What ForEachValue hands over: code and value, joined for the table.
std::string Values(const FieldCharacters& text, int& answer) {
  std::string values;
  answer = text.ForEachValue([&](char code, std::string_view value) { ((values += code) += '=').append(value) += ';'; });
  return values;
}

TEST(FieldCharacters, NotesTheSubfieldsItWritesAsAScanWouldFindThem) {
  struct Case {
    const char* name;
    std::string field;
    std::string values;
    int answer;
  } cases[] = {
      {"ends at its terminator", "10\x1F" "aP\xE1" "ere\x1F" "bx\x1E", "a=Père;b=x;", 0},
      {"an escape alone is no value", "10\x1F" "a\x1B(N\x1F" "bA\x1E", "b=а;", 0},
      {"cut by the record's end", "10\x1F" "aP\xE1" "ere", "a=Père;", 1},
      {"a delimiter with no code", "10\x1F" "a\xE2" "e\x1F", "a=é;", 1},
      {"a code that is a delimiter", "10\x1F\x1F" "a\xE2" "e\x1E", "", -1},
  };
  FieldCharacters text(OutputCharset::kUtf8);
  for (const Case& c : cases) {
    text.StartRecord(Record(' ', ""), false);
    text.Field(c.field, false);
    int answer = 0;
    EXPECT_EQ(Values(text, answer), c.values) << c.name;
    EXPECT_EQ(answer, c.answer) << c.name;
  }
  // Text given back as it stands is scanned.
  text.Field("10\x1F" "aplain\x1E", false);
  int answer = 0;
  Values(text, answer);
  EXPECT_EQ(answer, -1);
}

TEST(FieldCharacters, FieldCutByTheRecordsEndAndControlFields) {
  FieldCharacters text(OutputCharset::kUtf8);
  text.StartRecord(Record(' ', ""), false);
  EXPECT_EQ(text.Field("  \x1F" "a\xE2" "e", false), "  \x1F" "aé");
  // A control field has no indicators or codes: all of it is text.
  EXPECT_EQ(text.Field("\xE2" "e", true), "é");
  EXPECT_EQ(text.Field("&#x2113;", true), "ℓ");
  EXPECT_EQ(text.Field("Nature", true), "Nature");
}

TEST(FieldCharacters, CountsWhatCouldNotBeRead) {
  FieldCharacters text(OutputCharset::kUtf8);
  text.StartRecord(Record(' ', ""), false);
  EXPECT_EQ(text.Field("  \x1F" "a\xA0" "b\x1F" "c\x1B(Z\x1E", false),
            "  \x1F" "a\xEF\xBF\xBD" "b\x1F" "c\xEF\xBF\xBD\x1E");
  EXPECT_EQ(text.Unreadable(), 2u);
  EXPECT_EQ(text.Field("  \x1F" "aok\x1E", false), "  \x1F" "aok\x1E");
  EXPECT_EQ(text.Unreadable(), 0u);

  text.StartRecord(Record('a', ""), false);
  EXPECT_EQ(text.Field("  \x1F" "aP\xE8re\x1E", false), "  \x1F" "aP\xEF\xBF\xBDre\x1E");
  EXPECT_EQ(text.Unreadable(), 1u);
}

TEST(FieldCharacters, Utf8RecordsAreBroughtToFormC) {
  FieldCharacters text(OutputCharset::kCp1252);
  text.StartRecord(Record('a', ""), false);
  EXPECT_EQ(text.Field("  \x1F" "aPe\xCC\x80re\x1E", false), "  \x1F" "aP\xE8re\x1E");
  EXPECT_EQ(text.Lost(), 0u);
  // Mislabelled UTF-8 is read as UTF-8, not as MARC-8 marks.
  const std::string field = "  \x1F" "aLe Père\x1E";
  text.StartRecord(Record(' ', field), false);
  ASSERT_EQ(text.Encoding(), RecordEncoding::kUtf8Mislabelled);
  EXPECT_EQ(text.Field(field, false), "  \x1F" "aLe P\xE8re\x1E");
}

}  // namespace
