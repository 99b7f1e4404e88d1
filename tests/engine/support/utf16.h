// UTF-16 test inputs: the registry editor's files and XML documents that
// declare UTF-16 are written this way.
#pragma once

#include <string>
#include <string_view>

// Well-formed UTF-8 as UTF-16 bytes with a byte-order mark; a character
// beyond U+FFFF becomes a surrogate pair. Throws on text that is not UTF-8,
// so a slip in a test's input shows as such.
std::string Utf16(std::string_view utf8, bool bigEndian = false);
