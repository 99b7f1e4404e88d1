/*
 * Converts UTF-8 test text to UTF-16 bytes. NextCodePoint decodes one character at a time, taking
 * its length from the lead byte. Utf16 writes each character as one or two 16-bit units after a
 * byte-order mark.
 */
#include "utf16.h"

#include <stdexcept>

namespace {

// The code point at `at`, moving past it.
char32_t NextCodePoint(std::string_view utf8, size_t& at) {
  const auto lead = static_cast<unsigned char>(utf8[at]);
  // A byte from 0x80 to 0xBF can only continue a character, so as a lead it gives length 0 and an
  // exception.
  const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || at + length > utf8.size()) throw std::invalid_argument("not UTF-8 at byte " + std::to_string(at));
  // For é, C3 A9: the mask 0x7F >> 2 keeps 0x03 of the lead, and (0x03 << 6) | 0x29 gives U+00E9.
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(utf8[at + i]);
    if ((next & 0xC0) != 0x80) throw std::invalid_argument("not UTF-8 at byte " + std::to_string(at + i));
    c = (c << 6) | (next & 0x3F);
  }
  at += length;
  return c;
}

}  // namespace

std::string Utf16(std::string_view utf8, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  const auto put = [&](char32_t unit) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    out += bigEndian ? std::string{high, low} : std::string{low, high};
  };
  for (size_t at = 0; at < utf8.size();) {
    const char32_t c = NextCodePoint(utf8, at);
    if (c > 0xFFFF) {
      // For U+10437: 0x437 >> 10 is 1 and 0x437 & 0x3FF is 0x37, so the pair is D801 DC37.
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put(c);
    }
  }
  return out;
}
