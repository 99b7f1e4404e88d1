#include "numbers.h"

#include <cstring>

namespace zeb {

int32_t AtoiView(std::string_view text) {
  DecimalReader reader;
  for (char c : text)
    if (!reader.Put(c)) break;
  return reader.Value();
}

int16_t NumberFromChars(const char* text, int n) {
  if (!text || n <= 0) return 0;
  const auto count = static_cast<size_t>(n);
  // Plain digits, as link numbers and tags mostly are, are read at once.
  uint32_t plain = 0;
  size_t digits = 0;
  while (digits < count && ascii::IsDigit(text[digits]))
    plain = plain * 10u + static_cast<uint32_t>(text[digits++] - '0');
  if (digits == count) return Low16(plain);
  return Low16(AtoiView({text, strnlen(text, count)}));
}

}  // namespace zeb
