/*
 * Checks whether engine bytes are well-formed UTF-8 and walks UTF-8 text by characters.
 * SequenceLength checks one sequence, and IsUtf8 chains it over the whole text. CharLength turns
 * its 0 into a one-byte character, so CharCount, LeftChars and EngineFieldText always move forward
 * and never split a valid sequence.
 */
#include "engine_text.h"

namespace zeb::rules {

namespace {

bool Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the well-formed sequence at `at`, or 0 when there is none.
size_t SequenceLength(std::string_view text, size_t at) {
  // byte(0) reads text[at] unchecked, so callers must pass at < text.size(); every loop in this
  // file does.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  // C0 and C1 could only start overlong two-byte forms, and 80 to BF are continuation bytes, so
  // these leads fall to the final else.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  // A sequence cut short by the end of the text is rejected.
  if (text.size() - at < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i)
    if (!Continuation(byte(i))) return 0;
  return length;
}

}  // namespace

std::string_view FormatEntryName(const FormatEntry& row) {
  const std::string_view field(row.name, sizeof row.name);
  return field.substr(0, field.find('\0'));
}

bool IsUtf8(std::string_view bytes) {
  for (size_t at = 0; at < bytes.size();) {
    const size_t length = SequenceLength(bytes, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string EngineTextToUtf8(std::string_view bytes) {
  if (IsUtf8(bytes)) return std::string(bytes);
  std::string text;
  // The worst case, every byte at or above 0x80, doubles the size.
  text.reserve(bytes.size() * 2);
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      text += c;
    } else {
      // Latin-1 byte 0xE9 becomes 0xC3 (0xC0 | 3) then 0xA9 (0x80 | 0x29).
      text += static_cast<char>(0xC0 | (byte >> 6));
      text += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return text;
}

size_t CharLength(std::string_view text, size_t at) {
  const size_t length = SequenceLength(text, at);
  return length == 0 ? 1 : length;
}

size_t CharCount(std::string_view text) {
  size_t count = 0;
  for (size_t at = 0; at < text.size(); at += CharLength(text, at)) ++count;
  return count;
}

std::string_view LeftChars(std::string_view text, size_t count) {
  size_t at = 0;
  for (; at < text.size() && count > 0; --count) at += CharLength(text, at);
  return text.substr(0, at);
}

std::string EngineFieldText(std::string_view text, size_t width) {
  size_t at = 0;
  while (at < text.size()) {
    const size_t length = CharLength(text, at);
    // Width 4 with "ab" and then a three-byte character: at 2, 2 + 3 > 4 stops, giving "ab".
    if (at + length > width) break;
    at += length;
  }
  return std::string(text.substr(0, at));
}

}  // namespace zeb::rules
