// Characters of record text: MARC-8 decoding, UTF-8 checking, form C and
// code page 1252, on hand-made cases.
#include "charset.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace zeb::charset;

#define ESC "\x1B"

struct Marc8Case {
  const char* name;
  std::string_view marc8;
  std::string_view utf8;  // after form C
  size_t unknown;
};

const Marc8Case kMarc8Cases[] = {
    {"ascii", "Nature", "Nature", 0},
    {"grave_before_its_letter", "Le P\xE1" "ere Antoine", "Le Père Antoine", 0},
    {"extended_latin_letters", "\xA1\xE2" "od\xB1", "Łódł", 0},
    // circumflex then acute on e is U+1EBF; the other order is not
    {"two_marks_keep_their_order", "\xE3\xE2" "e", "ế", 0},
    {"mark_without_its_letter_kept", "a \xE2", "a \xCC\x81", 0},
    {"ligature_halves", "\xEBt\xECs", "t\xCD\xA1s", 0},
    {"double_tilde_halves", "\xFAn\xFBg", "n\xCD\xA0g", 0},
    {"greek_symbols", ESC "gabc" ESC "s x", "αβγ x", 0},
    {"subscript", "H" ESC "b2" ESC "sO", "H₂O", 0},
    {"superscript", "m" ESC "p2" ESC "s", "m²", 0},
    {"hebrew_point_after_its_letter", ESC "(2\x40\x60\x61" ESC "(B!", "\xD7\x90\xD6\xB7\xD7\x91!", 0},
    {"basic_cyrillic", ESC "(Nab" ESC "(B.", "АБ.", 0},
    {"basic_cyrillic_long_form", ESC ",NAB", "аб", 0},
    {"extended_cyrillic_in_g1", ESC ")Q\xC0\xC1", "ґђ", 0},
    {"basic_arabic", ESC "(3GH", "اب", 0},
    {"extended_arabic_in_g1", ESC ")4\xA1\xA2", "\xDB\xBD\xD9\xB2", 0},
    {"basic_greek", ESC "(SEF", "ΔΕ", 0},
    {"east_asian", ESC "$1\x21\x30\x21\x21\x30\x2D" ESC "(B.", "一世.", 0},
    {"east_asian_long_form_and_space", ESC "$(1\x21\x30\x21 \x21\x30\x2D", "一 世", 0},
    {"extended_latin_back_in_g1", ESC ")N" ESC ")!E\xE2" "e", "é", 0},
    {"ncr", "x&#x2113;y &#X1F600;", "xℓy \xF0\x9F\x98\x80", 0},
    {"ncr_takes_marks", "\xE2&#x3B1;", "ά", 0},
    {"not_an_ncr", "&amp; &#x41 &#xD800; &#x; &#x1E;", "&amp; &#x41 &#xD800; &#x; &#x1E;", 0},
    {"byte_no_set_has", "a\xA0" "b\xFF" "c\x80", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c\xEF\xBF\xBD", 3},
    {"code_the_set_lacks", ESC "gz" ESC "s", "\xEF\xBF\xBD", 1},
    {"unknown_final", ESC "(Zab", "\xEF\xBF\xBD" "ab", 1},
    {"unknown_escape", ESC "Qab", "\xEF\xBF\xBD" "Qab", 1},
    {"escape_cut_short", "ab" ESC "(", "ab\xEF\xBF\xBD", 1},
    {"east_asian_cut_short", ESC "$1\x21\x30" ESC "(Bx", "\xEF\xBF\xBDx", 1},
    {"east_asian_unknown_code", ESC "$1\x7E\x7E\x7E", "\xEF\xBF\xBD", 1},
    {"joiner_in_c1", "a\x8D" "b", "a\xE2\x80\x8D" "b", 0},
    // Runs of ASCII are copied sixteen and eight bytes at a time: what ends
    // one must end it wherever it stands.
    {"ascii_up_to_the_last_byte", "Journal of applied physics\xB2", "Journal of applied physics\xC3\xB8", 0},
    {"long_run_then_a_mark", "Journal of applied physics P\xE1" "ere", "Journal of applied physics Père", 0},
    {"run_ended_by_del_and_ampersand", "abcdefghijklmnop\x7Fqrstuvw&#xE9;", "abcdefghijklmnop\x7Fqrstuvwé", 0},
    {"run_ended_by_an_escape", "abcdefghijklmnopqrstuvwxyz" ESC "(NA", "abcdefghijklmnopqrstuvwxyz\xD0\xB0", 0},
};

class Marc8 : public testing::TestWithParam<Marc8Case> {};

// Decoded text is in form C once normalized where the decoder says it
// must be, and then no normalizing changes it.
TEST_P(Marc8, DecodesToFormC) {
  const auto& c = GetParam();
  Marc8Decoder decoder;
  std::string out;
  EXPECT_EQ(decoder.Decode(c.marc8, out), c.unknown);
  if (decoder.NeedsNfc()) {
    ASSERT_TRUE(ToNfc(out));
  }
  EXPECT_EQ(out, c.utf8);
  std::string again = out;
  ASSERT_TRUE(ToNfc(again));
  EXPECT_EQ(again, out);
}

// A run of ASCII ends where the next character stands, wherever that is in
// a value: within its first sixteen bytes, past them, or in its last
// sixteen; and a mark or a letter of another set after it reads the same.
TEST(Marc8Decoder, RunsOfAsciiEndWhereverTheNextCharacterStands) {
  ComposedCache cache;
  for (size_t before = 0; before < 40; ++before) {
    for (size_t after = 0; after < 20; ++after) {
      const std::string head(before, 'a');
      const std::string tail(after, 'b');
      Marc8Decoder decoder(&cache);
      std::string out;
      EXPECT_EQ(decoder.Decode(head + "\xE1" "e" + tail + ESC "(Sa", out), 0u);
      EXPECT_FALSE(decoder.NeedsNfc());
      EXPECT_EQ(out, head + "è" + tail + "α") << before << " " << after;
    }
  }
}

// Letters composed with their marks through a cache give what they give
// without it, the first time and each time after.
TEST(Marc8Decoder, ComposedCacheGivesWhatNormalizingGives) {
  ComposedCache cache;
  for (int round = 0; round < 2; ++round) {
    for (const Marc8Case& c : kMarc8Cases) {
      Marc8Decoder decoder(&cache);
      std::string out;
      EXPECT_EQ(decoder.Decode(c.marc8, out), c.unknown) << c.name;
      if (decoder.NeedsNfc()) {
        ASSERT_TRUE(ToNfc(out));
      }
      EXPECT_EQ(out, c.utf8) << c.name << " round " << round;
    }
  }
  // More letters with marks than the cache has room for, several times over:
  // each still composes as its own.
  for (int round = 0; round < 2; ++round) {
    for (char letter = 'A'; letter <= 'z'; ++letter) {
      for (const char* mark : {"\xE1", "\xE2", "\xE3\xE2"}) {
        const std::string marc8 = std::string(mark) + letter;
        Marc8Decoder cached(&cache);
        Marc8Decoder plain;
        std::string a;
        std::string b;
        cached.Decode(marc8, a);
        plain.Decode(marc8, b);
        EXPECT_EQ(a, b) << marc8;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Marc8, testing::ValuesIn(kMarc8Cases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(Marc8Decoder, SaysWhenTheTextMustBeNormalizedWhole) {
  struct Case {
    std::string_view marc8;
    bool needsNfc;
  };
  const Case cases[] = {
      {"Le P\xE1" "ere", false},        // composed where it stands
      {"a \xE2", true},                  // a mark without its letter
      {"\x1B(S\x3B", true},              // Greek ano teleia, U+0387, which form C replaces
      {"x&#x301;", true},                 // a mark as a lossless form
      {"&#xE9; \x1B(NAB", false},
      {"&#x263A;", true},  // any lossless form from U+0300 on is checked
  };
  for (const auto& c : cases) {
    Marc8Decoder decoder;
    std::string out;
    decoder.Decode(c.marc8, out);
    EXPECT_EQ(decoder.NeedsNfc(), c.needsNfc) << c.marc8;
  }
}

TEST(Marc8Decoder, EscapesHoldForTheFieldsLaterSubfieldsEvenWhenPassed) {
  Marc8Decoder decoder;
  std::string out;
  decoder.Decode(ESC "(N" "a", out);
  decoder.Decode("b", out);
  decoder.Pass("c" ESC "(2");
  decoder.Decode("\x60", out);
  EXPECT_EQ(out, "АБא");

  decoder.StartField();
  out.clear();
  decoder.Decode("a\xE2" "e", out);
  EXPECT_EQ(out, "aé");
}

// A text, what a conversion makes of it, and the count it answers.
struct Converted {
  std::string_view in;
  std::string_view out;
  size_t count;
};

template <size_t n, typename Convert>
void ExpectEach(const Converted (&cases)[n], Convert convert) {
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(convert(c.in, out), c.count) << c.in;
    EXPECT_EQ(out, c.out) << c.in;
  }
}

TEST(Utf8, CheckReplacesEachBrokenSequenceOnce) {
  const Converted cases[] = {
      {"Père Noël", "Père Noël", 0},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", 0},
      {"a\xC3", "a\xEF\xBF\xBD", 1},                                             // cut at the end
      {"\xC3(", "\xEF\xBF\xBD(", 1},                                             // cut by a letter
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", 2},                               // overlong
      {"\xE0\x80\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", 3},               // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", 3},               // surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", 4},  // above U+10FFFF
      {"P\xE1" "ere", "P\xEF\xBF\xBD" "ere", 1},                                 // MARC-8
      {"\xE2\x82", "\xEF\xBF\xBD", 1},
  };
  ExpectEach(cases, CheckUtf8);
}

TEST(Utf8, MultiByteUtf8IsWhatMarc8TextNeverIs) {
  EXPECT_TRUE(IsMultiByteUtf8("Le Père Antoine"));
  EXPECT_TRUE(IsMultiByteUtf8("Война и мир"));
  EXPECT_FALSE(IsMultiByteUtf8("Nature"));                 // ASCII: both read it alike
  EXPECT_FALSE(IsMultiByteUtf8("Le P\xE1" "ere Antoine"));  // a mark before a letter
  EXPECT_FALSE(IsMultiByteUtf8("\xE2\x80"));               // cut
  EXPECT_FALSE(IsMultiByteUtf8("Père \xC3"));
  // Past the runs of ASCII looked at 64 and 16 bytes at a time.
  const std::string ascii(70, 'x');
  EXPECT_TRUE(IsMultiByteUtf8(ascii + "é"));
  EXPECT_FALSE(IsMultiByteUtf8(ascii + "\xE1" "e"));
  EXPECT_FALSE(IsMultiByteUtf8(ascii));
}

TEST(Utf8, BrokenAtTheStartOnlyWhenNoMoreBytesCouldMendIt) {
  EXPECT_TRUE(StartsBrokenUtf8("\xE1" "ere"));   // a MARC-8 mark before its letter
  EXPECT_TRUE(StartsBrokenUtf8("\xB2x"));         // no lead byte
  EXPECT_FALSE(StartsBrokenUtf8("\xC3\xA8re"));  // UTF-8
  EXPECT_FALSE(StartsBrokenUtf8("\xE2\x80"));    // cut, not broken
  EXPECT_FALSE(StartsBrokenUtf8("\xB2"));
  EXPECT_FALSE(StartsBrokenUtf8("Nature"));
  EXPECT_FALSE(StartsBrokenUtf8(""));
}

TEST(Nfc, ComposesWhereUnicodeHasTheLetter) {
  std::string text = "Pe\xCC\x80re, q\xCC\x81, \xE1\xBA\xBF";
  ASSERT_TRUE(ToNfc(text));
  EXPECT_EQ(text, "Père, q\xCC\x81, ế");
}

TEST(Cp1252, EachCharacterItHasBecomesItsByteAndEveryOtherAQuestionMark) {
  const Converted cases[] = {
      {"Nature", "Nature", 0},
      {"Père Noël", "P\xE8re No\xEBl", 0},
      {"€‚ƒ„…†‡ˆ‰Š‹Œ", "\x80\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C", 0},
      {"Ž‘’“”•–—˜™š›œžŸ", "\x8E\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9E\x9F", 0},
      {"\xC2\xA0ÿ", "\xA0\xFF", 0},
      {"Łódź", "?\xF3" "d?", 2},
      {"\xC2\x81", "?", 1},  // a C1 control, which the page's 0x81 is not
      {"一", "?", 1},
  };
  ExpectEach(cases, Utf8ToCp1252);
}

TEST(CodePages, KnownByTheirUsualNames) {
  const int32_t* windows1252 = CodePageMap("windows-1252");
  ASSERT_NE(windows1252, nullptr);
  EXPECT_EQ(windows1252[0x41], 0x41);
  EXPECT_EQ(windows1252[0x80], 0x20AC);
  EXPECT_EQ(windows1252[0x81], -1);
  EXPECT_EQ(CodePageMap("CP1252"), windows1252);
  EXPECT_EQ(CodePageMap("Windows-1252"), windows1252);

  const int32_t* latin9 = CodePageMap("ISO_8859-15");
  ASSERT_NE(latin9, nullptr);
  EXPECT_EQ(latin9[0xA4], 0x20AC);
  EXPECT_EQ(CodePageMap("iso-8859-15"), latin9);
  ASSERT_NE(CodePageMap("windows-1251"), nullptr);
  EXPECT_EQ(CodePageMap("windows-1251")[0xC0], 0x410);

  EXPECT_EQ(CodePageMap("iso-8859-1"), nullptr);  // the XML reader knows it itself
  EXPECT_EQ(CodePageMap("x-mac-roman"), nullptr);
  EXPECT_EQ(CodePageMap(""), nullptr);
}

}  // namespace
