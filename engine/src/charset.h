// Characters of record text: MARC-8 decoded to UTF-8, UTF-8 checked, text
// brought to normalization form C, and written in UTF-8 or code page 1252.
// Pure code: the same bytes on every platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zeb::charset {

// The character written where a byte or escape could not be read.
inline constexpr char32_t kReplacement = 0xFFFD;

// Appends the UTF-8 form of a Unicode scalar value.
void AppendUtf8(std::string& out, char32_t c);

// Reads the MARC-8 text of one field, subfield by subfield: the escapes of
// one subfield hold for those after it, and every field starts with ASCII
// in G0 and the extended Latin set in G1.
class Marc8Decoder {
 public:
  Marc8Decoder() { StartField(); }

  void StartField();

  // Appends the UTF-8 of `text` to `out`: each combining mark after the
  // character it precedes (several in their order), the first half of a
  // double diacritic as the Unicode double mark and its second half
  // dropped, `&#xXXXX;` as its character. Answers how many bytes or escapes
  // no table knows; each became U+FFFD.
  size_t Decode(std::string_view text, std::string& out);

  // Follows the escapes of text that is not decoded (a subfield not taken),
  // so that the sets in force are right for the text after it.
  void Pass(std::string_view text);

 private:
  struct Graphic {
    const uint32_t* codes = nullptr;  // 94 positions of a single-byte set
    bool threeByte = false;
  };
  // Reads the escape at `text[at]` (an ESC); answers the bytes it takes and
  // sets `known` to whether a set was designated.
  size_t Escape(std::string_view text, size_t at, bool& known);

  Graphic g0_;
  Graphic g1_;
};

// Whether the bytes are UTF-8 with at least one character of more than one
// byte: what MARC-8 text never is.
bool IsMultiByteUtf8(std::string_view text);

// Appends `text` to `out` with each sequence that is not UTF-8 (a stray
// byte, a cut or overlong sequence, a surrogate, a value above U+10FFFF)
// replaced by U+FFFD; answers how many were replaced.
size_t CheckUtf8(std::string_view text, std::string& out);

// Brings valid UTF-8 to normalization form C, in place; text of only ASCII
// is left as it is. Answers false when there was no memory for it (the text
// is then unchanged).
bool ToNfc(std::string& text);

// Appends valid UTF-8 `text` in code page 1252 to `out`: a character the page
// lacks becomes '?'. Answers how many did.
size_t Utf8ToCp1252(std::string_view text, std::string& out);

// The characters of the bytes of a single-byte code page that XML may be
// declared in (windows-1250 to 1258, ISO 8859-2 to 16, under their usual
// names, in any letter case), -1 for a byte without one; null for any other
// name.
const int32_t* CodePageMap(std::string_view name);

}  // namespace zeb::charset
