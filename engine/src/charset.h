// Characters of record text: MARC-8 decoded to UTF-8, UTF-8 checked, text
// brought to normalization form C, and written in UTF-8 or code page 1252.
// Pure code: the same bytes on every platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace zeb::charset {

// The character written where a byte or escape could not be read.
inline constexpr char32_t kReplacement = 0xFFFD;

// Writes the UTF-8 form of a Unicode scalar value at `at` (room for four
// bytes); answers how many bytes it took.
inline size_t EncodeUtf8(char32_t c, char* at) {
  if (c < 0x80) {
    at[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    at[0] = static_cast<char>(0xC0 | (c >> 6));
    at[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    at[0] = static_cast<char>(0xE0 | (c >> 12));
    at[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    at[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  at[0] = static_cast<char>(0xF0 | (c >> 18));
  at[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  at[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  at[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

// Appends the UTF-8 form of a Unicode scalar value.
inline void AppendUtf8(std::string& out, char32_t c) {
  char bytes[4];
  out.append(bytes, EncodeUtf8(c, bytes));
}

// The form C of characters with one or two marks met lately, kept so that
// the common ones (a letter with its accent) are composed once, not each
// time: it remembers what normalization gave.
class ComposedCache {
 public:
  // The most bytes a form C that is kept takes; what Find gives starts that
  // many bytes of the cache's own.
  static constexpr size_t kKeptBytes = 14;

  // The form C of `c` followed by its `count` marks, if it is kept; else
  // nothing.
  std::string_view Find(char32_t c, const char32_t* marks, size_t count);
  // Appends the form C of `c` followed by its `count` marks, and keeps it.
  void Append(std::string& out, char32_t c, const char32_t* marks, size_t count);

 private:
  struct Entry {
    char32_t c = 0;
    char32_t marks[2] = {};
    uint8_t count = 0;  // 0 for an entry not yet used
    uint8_t size = 0;
    char bytes[kKeptBytes] = {};
  };
  // Where the entry for them goes; null for more marks than an entry holds.
  Entry* Place(char32_t c, const char32_t* marks, size_t count);

  Entry entries_[64];
};

// Reads the MARC-8 text of one field, subfield by subfield: the escapes of
// one subfield hold for those after it, and every field starts with ASCII
// in G0 and the extended Latin set in G1. With a cache, letters are composed
// with their marks through it.
class Marc8Decoder {
 public:
  explicit Marc8Decoder(ComposedCache* composed = nullptr) : composed_(composed) { StartField(); }

  void StartField() {
    g0_ = {kFieldG0, false};
    g1_ = {kFieldG1, false};
  }

  // Appends the UTF-8 of `text` to `out`: each combining mark after the
  // character it precedes (several in their order), composed with it as
  // form C has it, the first half of a double diacritic as the Unicode
  // double mark and its second half dropped, `&#xXXXX;` as its character.
  // Answers how many bytes or escapes no table knows; each became U+FFFD.
  size_t Decode(std::string_view text, std::string& out);

  // Whether the text last decoded needs bringing to form C as a whole
  // (ToNfc): it holds a mark without a character, or a character that form
  // C changes or joins to the one before it. Otherwise it is in form C.
  bool NeedsNfc() const { return needsNfc_; }

  // Whether ASCII is in G0 now, as at a field's start.
  bool AsciiInG0() const { return g0_.codes == kFieldG0; }

  // Follows the escapes of text that is not decoded (a subfield not taken),
  // so that the sets in force are right for the text after it.
  void Pass(std::string_view text);

 private:
  // The sets every field starts with: ASCII and extended Latin.
  static const uint32_t* const kFieldG0;
  static const uint32_t* const kFieldG1;

  struct Graphic {
    const uint32_t* codes = nullptr;  // 94 positions of a single-byte set
    bool threeByte = false;
  };
  // Reads the escape at `text[at]` (an ESC); answers the bytes it takes and
  // sets `known` to whether a set was designated.
  size_t Escape(std::string_view text, size_t at, bool& known);

  Graphic g0_;
  Graphic g1_;
  bool needsNfc_ = false;
  ComposedCache* composed_;
};

// Eight bytes at a time: whether any of them is `byte`, and whether any
// has its high bit set. Words are read with memcpy, so text needs no
// alignment.
namespace word {
inline constexpr uint64_t kOnes = 0x0101010101010101ULL;
inline constexpr uint64_t kHighs = 0x8080808080808080ULL;
inline uint64_t Load(const char* at) {
  uint64_t w;
  std::memcpy(&w, at, sizeof w);
  return w;
}
inline bool HasByte(uint64_t w, uint8_t byte) {
  const uint64_t x = w ^ (kOnes * byte);
  return ((x - kOnes) & ~x & kHighs) != 0;
}
inline bool HasHigh(uint64_t w) { return (w & kHighs) != 0; }
// Whether any byte is below `limit` (at most 0x80) or has its high bit set.
inline bool HasBelowOrHigh(uint64_t w, uint8_t limit) { return (((w - kOnes * limit) | w) & kHighs) != 0; }
}  // namespace word

// Where the first byte of `text` from `from` on that is `a` or `b` stands;
// the text's size when none is.
inline size_t FindEither(std::string_view text, size_t from, uint8_t a, uint8_t b) {
  size_t i = from;
  for (; i + 8 <= text.size(); i += 8) {
    const uint64_t w = word::Load(text.data() + i);
    if (word::HasByte(w, a) || word::HasByte(w, b)) break;
  }
  for (; i < text.size(); ++i)
    if (static_cast<uint8_t>(text[i]) == a || static_cast<uint8_t>(text[i]) == b) return i;
  return text.size();
}

// Whether the bytes are UTF-8 with at least one character of more than one
// byte: what MARC-8 text never is.
bool IsMultiByteUtf8(std::string_view text);

// Whether the bytes start with a sequence that is not UTF-8 and that no
// bytes after them could complete: then no text they start, or that goes on
// from a character's end with them, is UTF-8 either.
bool StartsBrokenUtf8(std::string_view text);

// Appends `text` to `out` with each sequence that is not UTF-8 (a stray
// byte, a cut or overlong sequence, a surrogate, a value above U+10FFFF)
// replaced by U+FFFD; answers how many were replaced.
size_t CheckUtf8(std::string_view text, std::string& out);

// Brings valid UTF-8 to normalization form C, in place, from byte `from`
// (where a character starts) on; text of characters below U+0300 only is
// left as it is. Answers false when there was no memory for it (the text is
// then unchanged).
bool ToNfc(std::string& text, size_t from = 0);

// Appends valid UTF-8 `text` in code page 1252 to `out`: a character the page
// lacks becomes '?'. Answers how many did.
size_t Utf8ToCp1252(std::string_view text, std::string& out);

// The characters of the bytes of a single-byte code page that XML may be
// declared in (windows-1250 to 1258, ISO 8859-2 to 16, under their usual
// names, in any letter case), -1 for a byte without one; null for any other
// name.
const int32_t* CodePageMap(std::string_view name);

}  // namespace zeb::charset
