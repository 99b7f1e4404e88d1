// Numbers as the engine reads them from its arguments, texts and records.
#pragma once

#include <cstdint>
#include <string_view>

#include "ascii.h"
#include "zebconv_terms.h"

namespace zeb {

// The low 16 bits of a value as a signed 16-bit number: how a 32-bit
// argument or a wrapped reading is narrowed ("40000" reads as -25536).
constexpr int16_t Low16(uint32_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }
constexpr int16_t Low16(int32_t value) { return Low16(static_cast<uint32_t>(value)); }

// The value of characters that are all decimal digits, nine at most (so
// it cannot overflow); 0 for none. std::from_chars reads them alike but
// takes about twice the instructions: 1.3% of a whole conversion, as every
// directory walk reads its base address.
inline int32_t DigitsValue(std::string_view digits) {
  int32_t value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

// DecimalReader over a whole text, kept in 32 bits (wrapping).
int32_t AtoiView(std::string_view text);

// The same over the first n characters (never past a NUL), wrapped to 16
// bits: "40000" gives -25536.
int16_t NumberFromChars(const char* text, int n);

}  // namespace zeb
