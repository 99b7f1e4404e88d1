#include "field_slots.h"

#include <algorithm>
#include <string_view>

namespace zeb::rules {

namespace {

// Copies the text of a fixed-width field (terminated early or not at all)
// into a slot, cut to `limit` characters, and terminates it.
void CopyCodes(std::string_view field, size_t limit, FieldSlot& slot) {
  const std::string_view codes = field.substr(0, std::min({field.find('\0'), limit, slot.text.size() - 1}));
  slot.text.fill('\0');
  std::copy(codes.begin(), codes.end(), slot.text.begin());
}

std::string_view Field(const char* data, size_t width) { return {data, width}; }

}  // namespace

void FillIdSlots(const FormatEntry& row, FieldSlotGroup& ids) {
  ids[kTitleSlot].tag = row.titleTag;
  CopyCodes(Field(row.titleSubfields, sizeof row.titleSubfields), ZEB_SUBFIELD_WIDTH, ids[kTitleSlot]);
  ids[kIssnSlot].tag = row.issnTag;
  CopyCodes(Field(row.issnSubfields, sizeof row.issnSubfields), ZEB_SUBFIELD_WIDTH, ids[kIssnSlot]);
}

void FillMessageSlots(std::span<const MessageFieldSpec, ZEB_SPEC_SLOTS> row, FieldSlotGroup& messages) {
  for (size_t k = 1; k < ZEB_SPEC_SLOTS; ++k) {
    messages[k].tag = row[k].tag;
    CopyCodes(Field(row[k].text, sizeof row[k].text), ZEB_SPEC_TEXT_WIDTH - 1, messages[k]);
  }
}

}  // namespace zeb::rules
