#include "format_rules.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "marc_rules.h"

namespace zeb::app {

namespace {

constexpr size_t kTagFieldLimit = 4;     // characters of a message tag field that are read
constexpr size_t kCodesFieldLimit = 22;  // characters of a message row's codes that are read
constexpr size_t kItemTextLimit = ZEB_SPEC_TEXT_WIDTH - 1;  // leaves room for the terminator
constexpr char kLineEndMark = '*';

// The codes of a row as the engine stores them.
wxString StoredCodes(const MessageRow& row) {
  if (row.divider == Divider::Space) return row.codes;
  wxString marked;
  for (wxUniChar code : row.codes) {
    marked += code;
    marked += kLineEndMark;
  }
  return marked;
}

// Puts at most `room` bytes of `text` into a field that is zero-filled
// already; the bytes after them stay zero.
void SetField(char* field, size_t room, const wxString& text) {
  const std::string bytes = EngineFieldText(text, room);
  std::memcpy(field, bytes.data(), bytes.size());
}

}  // namespace

wxString DividerName(Divider divider) { return divider == Divider::Linefeed ? "Linefeed" : "Space"; }

Divider DividerFromName(const wxString& name) {
  return name == DividerName(Divider::Linefeed) ? Divider::Linefeed : Divider::Space;
}

wxString TagText(int tag) { return wxString::Format("%.3d", tag); }

int16_t TagNumber(const wxString& text) {
  auto it = text.begin();
  while (it != text.end() && (*it == ' ' || (*it >= '\t' && *it <= '\r'))) ++it;
  bool negative = false;
  if (it != text.end() && (*it == '+' || *it == '-')) {
    negative = *it == '-';
    ++it;
  }
  // Unsigned arithmetic wraps, so this is the low 16 bits of any number of digits.
  uint16_t value = 0;
  for (; it != text.end() && *it >= '0' && *it <= '9'; ++it)
    value = static_cast<uint16_t>(value * 10u + static_cast<unsigned>(*it - '0'));
  if (negative) value = static_cast<uint16_t>(0u - value);
  return static_cast<int16_t>(value);
}

wxString SlotText(const FieldSlot& slot) {
  const std::string_view field(slot.text.data(), slot.text.size());
  return FromEngineText(field.substr(0, field.find('\0')));
}

SplitCodes SplitStoredCodes(const wxString& stored) {
  SplitCodes split;
  for (size_t i = 0; i < stored.length(); ++i) {
    const wxUniChar c = stored[i];
    if (c == kLineEndMark) continue;
    const bool endsLine = i + 1 < stored.length() && stored[i + 1] == kLineEndMark;
    (endsLine ? split.lineFeed : split.space) += c;
  }
  return split;
}

MessageRows RowsFromSlots(const FieldSlotGroup& messages) {
  MessageRows rows{};
  size_t row = 0;
  for (size_t slot = 1; slot < messages.size() && row < rows.size(); ++slot, ++row) {
    const FieldSlot& item = messages[slot];
    if (item.tag == 0) continue;  // an empty row
    const wxString tag = TagText(item.tag);
    const SplitCodes codes = SplitStoredCodes(SlotText(item));
    if (codes.lineFeed.empty()) {
      rows[row] = {tag, codes.space, Divider::Space};
    } else if (codes.space.empty()) {
      rows[row] = {tag, codes.lineFeed, Divider::Linefeed};
    } else {
      rows[row] = {tag, codes.space, Divider::Space};
      if (row + 1 < rows.size()) rows[++row] = {tag, codes.lineFeed, Divider::Linefeed};
    }
  }
  return rows;
}

MessageRow ReadRow(const wxString& tag, const wxString& codes, const wxString& divider) {
  return {tag.Left(kTagFieldLimit), codes.Left(kCodesFieldLimit), DividerFromName(divider)};
}

FormatEntry BuildFormatEntry(const FormatFields& fields) {
  FormatEntry entry{};
  SetField(entry.name, sizeof entry.name, fields.name);
  entry.issnTag = TagNumber(fields.issnTag);
  SetField(entry.issnSubfields, sizeof entry.issnSubfields, fields.issnSubfields);
  entry.titleTag = TagNumber(fields.titleTag);
  SetField(entry.titleSubfields, sizeof entry.titleSubfields, fields.titleSubfields);
  entry.holdingsLink = fields.separate ? 1 : 0;
  return entry;
}

MessageSpecs BuildMessageSpecs(const MessageRows& rows) {
  MessageSpecs specs{};
  int16_t count = 0;
  for (size_t row = 0; row < rows.size(); ++row) {
    const int16_t tag = TagNumber(rows[row].tag.Left(kTagFieldLimit));
    if (tag <= 0) continue;  // no tag: the later rows move up
    wxString text = StoredCodes(rows[row]);
    // The same tag in the next row continues this item with that row's divider.
    if (row + 1 < rows.size() && TagNumber(rows[row + 1].tag.Left(kTagFieldLimit)) == tag)
      text += StoredCodes(rows[++row]);
    MessageFieldSpec& item = specs[static_cast<size_t>(++count)];
    item.tag = tag;
    SetField(item.text, kItemTextLimit, text.Left(kItemTextLimit));
  }
  specs[0].tag = count;
  return specs;
}

std::string EngineFieldText(const wxString& text, size_t width) {
  std::string bytes;
  for (wxUniChar c : text) {
    const std::string encoded = wxString(c).utf8_string();
    if (bytes.size() + encoded.size() > width) break;
    bytes += encoded;
  }
  return bytes;
}

}  // namespace zeb::app
