// Field extraction from a bibliographic group, and its output lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zeb {

// 0 when the group goes on, or the error code (<= 20) that rejects the record.
int16_t ProcessBibliographic(int16_t row);

// 0, or 6 when the row's link number differs from `linkNumber`.
int16_t ProcessHoldings(int16_t row, int32_t linkNumber);

// Writes the group held in the data store; counts it as output.
void WriteOutputRecord();

// Pure helpers.
std::optional<std::string> NormaliseIssn(std::string_view value);
std::string TrimValue(std::string_view value);

}  // namespace zeb
