// Reading a MARC exchange record (ISO 2709) and classifying it.
#pragma once

#include <cstdint>
#include <string_view>

namespace zeb {

// Classifies the record held in pending row `row` by its 001 and 004 fields
// and the holdings-link flag, and fills the row's number, length, kind and
// link number. `record` is the whole record, L characters.
void AnalyseRecord(int32_t recordNumber, int32_t bodyLength, std::string_view record, int16_t row);

}  // namespace zeb
