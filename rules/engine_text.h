// Texts as they cross to and from the engine: its fixed-width fields, its
// bytes that may or may not be UTF-8, and UTF-8 counted by characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "zebconv.h"

namespace zeb::rules {

// The name of a format row: up to its first NUL, at most ZEB_NAME_WIDTH
// bytes (a full name has no terminator).
std::string_view FormatEntryName(const FormatEntry& row);

// Whether `bytes` are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(std::string_view bytes);

// Engine text (names, messages) as UTF-8: as it is when it is valid UTF-8,
// otherwise read byte for byte as Latin-1, so that no byte is ever lost.
std::string EngineTextToUtf8(std::string_view bytes);

// Bytes of the character that starts at `at`: the length of a well-formed
// UTF-8 sequence, or 1 for any other byte (which then counts as a
// character of its own).
size_t CharLength(std::string_view text, size_t at);

// The number of characters, as CharLength counts them.
size_t CharCount(std::string_view text);

// The first `count` characters of `text`.
std::string_view LeftChars(std::string_view text, size_t count);

// `text` for a fixed field of the engine: at most `width` bytes, cut
// before a character that would not fit whole.
std::string EngineFieldText(std::string_view text, size_t width);

}  // namespace zeb::rules
