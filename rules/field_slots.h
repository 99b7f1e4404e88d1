// The block in which the MARC-to-ASCII page hands one format's fields to the
// format definition dialog: two groups of six slots, each a MARC tag and its
// subfield codes.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "zebconv.h"

namespace zeb::rules {

struct FieldSlot {
  int16_t tag = 0;                                // 0: no field
  std::array<char, ZEB_SPEC_TEXT_WIDTH> text{};  // subfield codes, always terminated
};

using FieldSlotGroup = std::array<FieldSlot, ZEB_SPEC_SLOTS>;

// Group kMessageGroup: slots 1 to 5 hold message fields 1 to 5; slot 0 is
// unused. Group kIdGroup: slot kTitleSlot the title, kIssnSlot the ISSN;
// the other slots are unused.
struct FieldSlots {
  FieldSlotGroup messages;
  FieldSlotGroup ids;
};
constexpr int kTitleSlot = 0;
constexpr int kIssnSlot = 1;

// Title and ISSN of `row`: tags and subfield codes (at most 6, which need
// no terminator in the row).
void FillIdSlots(const FormatEntry& row, FieldSlotGroup& ids);

// Message fields 1 to 5 of one row of specifications (ZEB_SPEC_SLOTS items;
// item 0, the count, is not copied). A text is taken up to its terminator
// and never beyond 23 characters.
void FillMessageSlots(std::span<const MessageFieldSpec, ZEB_SPEC_SLOTS> row, FieldSlotGroup& messages);

}  // namespace zeb::rules
