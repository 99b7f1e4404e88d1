/*
 * Converts format definitions between the engine's fixed records and editable message rows.
 * Reading runs slot text through SplitStoredCodes into RowsFromSlots, where one stored item may
 * take two rows, one for each divider. Writing runs rows through JoinRows and StoredCodes into
 * BuildMessageSpecs, which rejoins adjacent rows with the same tag and marks line-end codes with
 * kLineEndMark. Bytes cut into engine fields go through EngineFieldText, so a multi-byte character
 * is never split.
 */
#include "format_rules.h"

#include <cstdio>
#include <cstring>

#include "engine_text.h"

namespace zeb::rules {

namespace {

// Puts `text` into a field that is zero-filled already, cut to `room`
// bytes; the bytes after it stay zero.
void SetField(char* field, size_t room, std::string_view text) {
  const std::string bytes = EngineFieldText(text, room);
  // Only the cut bytes are copied; the zeros already in the field stay, so a text that fills the
  // field has no terminator.
  std::memcpy(field, bytes.data(), bytes.size());
}

}  // namespace

const char* DividerName(Divider divider) { return divider == Divider::Linefeed ? "Linefeed" : "Space"; }

Divider DividerFromName(std::string_view name) {
  return name == DividerName(Divider::Linefeed) ? Divider::Linefeed : Divider::Space;
}

HoldingsLink HoldingsLinkOf(bool separate, bool follow) {
  if (!separate) return HoldingsLink::None;
  return follow ? HoldingsLink::Follow : HoldingsLink::Separate;
}

std::string HoldingsLinkLabel(int16_t flag) {
  switch (static_cast<HoldingsLink>(flag)) {
    case HoldingsLink::None:
      return "no";
    case HoldingsLink::Separate:
      return "yes";
    case HoldingsLink::Follow:
      return "yes, following";
  }
  // A flag outside the three enumerators falls out of the switch and is shown as its number.
  return std::to_string(flag);
}

std::string TagText(int tag) {
  char text[16];
  // The precision sets a minimum digit count: 7 gives "007", -5 gives "-005".
  std::snprintf(text, sizeof text, "%.3d", tag);
  return text;
}

std::string SlotText(const FieldSlot& slot) {
  const std::string_view field(slot.text.data(), slot.text.size());
  // With no NUL, find gives npos and the whole array is kept.
  return EngineTextToUtf8(field.substr(0, field.find('\0')));
}

SplitCodes SplitStoredCodes(std::string_view stored) {
  SplitCodes split;
  for (size_t at = 0; at < stored.size();) {
    // Stepping by CharLength keeps a multi-byte code whole as one code.
    const size_t length = CharLength(stored, at);
    const std::string_view code = stored.substr(at, length);
    at += length;
    // Marks themselves are dropped, so a leading mark or a doubled mark adds nothing.
    if (code[0] == kLineEndMark) continue;
    // Only the character right after a code decides: "a*b" gives line feed "a" and space "b".
    const bool endsLine = at < stored.size() && stored[at] == kLineEndMark;
    (endsLine ? split.lineFeed : split.space) += code;
  }
  return split;
}

std::string StoredCodes(const MessageRow& row) {
  if (row.divider == Divider::Space) return row.codes;
  std::string marked;
  for (size_t at = 0; at < row.codes.size();) {
    const size_t length = CharLength(row.codes, at);
    marked.append(row.codes, at, length);
    marked += kLineEndMark;
    at += length;
  }
  return marked;
}

MessageRows RowsFromSlots(const FieldSlotGroup& messages) {
  MessageRows rows{};
  size_t row = 0;
  // A split item takes two rows, so row can run ahead of slot; the loop stops once rows are used
  // up.
  for (size_t slot = 1; slot < messages.size() && row < rows.size(); ++slot, ++row) {
    const FieldSlot& item = messages[slot];
    // The loop step still advances row, so this position stays a default, empty row.
    if (item.tag == 0) continue;  // an empty row
    const std::string tag = TagText(item.tag);
    const SplitCodes codes = SplitStoredCodes(SlotText(item));
    if (codes.lineFeed.empty()) {
      rows[row] = {tag, codes.space, Divider::Space};
    } else if (codes.space.empty()) {
      rows[row] = {tag, codes.lineFeed, Divider::Linefeed};
    } else {
      rows[row] = {tag, codes.space, Divider::Space};
      // In the last row (index 4) there is no room, so the line-feed codes are dropped.
      if (row + 1 < rows.size()) rows[++row] = {tag, codes.lineFeed, Divider::Linefeed};
    }
  }
  return rows;
}

MessageRow ReadRow(std::string_view tag, std::string_view codes, std::string_view divider) {
  // Cuts count characters, not bytes.
  return {std::string(LeftChars(tag, kTagFieldLimit)), std::string(LeftChars(codes, kCodesFieldLimit)),
          DividerFromName(divider)};
}

FormatEntry BuildFormatEntry(const FormatFields& fields) {
  FormatEntry entry{};
  SetField(entry.name, sizeof entry.name, fields.name);
  entry.issnTag = TagNumber(fields.issnTag);
  SetField(entry.issnSubfields, sizeof entry.issnSubfields, fields.issnSubfields);
  entry.titleTag = TagNumber(fields.titleTag);
  SetField(entry.titleSubfields, sizeof entry.titleSubfields, fields.titleSubfields);
  entry.holdingsLink = static_cast<int16_t>(fields.holdingsLink);
  return entry;
}

std::vector<JoinedItem> JoinRows(const MessageRows& rows) {
  std::vector<JoinedItem> items;
  // The tag is read from its first 4 characters only, as ReadRow reads it.
  const auto tagOf = [&rows](size_t row) { return TagNumber(LeftChars(rows[row].tag, kTagFieldLimit)); };
  for (size_t row = 0; row < rows.size(); ++row) {
    const int16_t tag = tagOf(row);
    if (tag <= 0) continue;  // no tag: the later rows move up
    std::string text = StoredCodes(rows[row]);
    // The same tag in the next row continues this item with that row's divider.
    if (row + 1 < rows.size() && tagOf(row + 1) == tag) text += StoredCodes(rows[++row]);
    // Only two rows join: a third row with the same tag is tested fresh on the next pass and
    // starts a new item.
    items.push_back({tag, std::move(text)});
  }
  return items;
}

MessageSpecs BuildMessageSpecs(const MessageRows& rows) {
  MessageSpecs specs{};
  int16_t count = 0;
  for (const JoinedItem& joined : JoinRows(rows)) {
    // The pre-increment fills items from 1. JoinRows gives at most one item per row
    // (kMessageRows), so the index reaches 5 at most.
    MessageFieldSpec& item = specs[static_cast<size_t>(++count)];
    item.tag = joined.tag;
    // specs is zero-initialized, and kItemTextLimit leaves its last byte free, so each text keeps
    // a terminator.
    SetField(item.text, kItemTextLimit, joined.text);
  }
  // Slot 0 carries the item count in its tag field.
  specs[0].tag = count;
  return specs;
}

}  // namespace zeb::rules
