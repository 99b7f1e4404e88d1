// Character rules shared by the engine and its batch runner. They are fixed
// 7-bit rules, so nothing depends on the locale: bytes above 0x7F are neither
// digits nor letters.
#pragma once

#include <cstddef>
#include <string_view>

namespace zeb::ascii {

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// White space as the C library's isspace has it in the "C" locale.
inline bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

inline bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

inline char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

}  // namespace zeb::ascii
