// Numbers as the engine reads them from its arguments, texts and records.
#pragma once

#include <cstdint>
#include <string_view>

#include "ascii.h"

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

// Reads a decimal number as atoi does in the "C" locale: leading white
// space, a sign, then digits up to the first other character; 0 without
// digits. Fed a character at a time, so a text of any length costs nothing;
// the value wraps rather than overflowing.
class DecimalReader {
 public:
  // False once the number has ended: later characters change nothing.
  bool Put(char c) {
    switch (phase_) {
      case Phase::kBlanks:
        if (ascii::IsSpace(c)) return true;
        phase_ = Phase::kDigits;
        if (c == '+' || c == '-') {
          negative_ = c == '-';
          return true;
        }
        [[fallthrough]];
      case Phase::kDigits:
        if (ascii::IsDigit(c)) {
          value_ = value_ * 10u + static_cast<uint32_t>(c - '0');
          return true;
        }
        phase_ = Phase::kDone;
        return false;
      case Phase::kDone:
        return false;
    }
    return false;
  }
  int32_t Value() const { return static_cast<int32_t>(negative_ ? 0u - value_ : value_); }

 private:
  enum class Phase { kBlanks, kDigits, kDone };
  Phase phase_ = Phase::kBlanks;
  bool negative_ = false;
  uint32_t value_ = 0;
};

// DecimalReader over a whole text, kept in 32 bits (wrapping).
int32_t AtoiView(std::string_view text);

// The same over the first n characters (never past a NUL), wrapped to 16
// bits: "40000" gives -25536.
int16_t NumberFromChars(const char* text, int n);

}  // namespace zeb
