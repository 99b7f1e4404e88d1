// How a format definition is shown and stored: a stored format becomes
// message rows to edit, and typed fields and rows become the records that
// the engine stores. The format definition dialog and `zebrinet format
// save` both build their rows with these functions. Texts are UTF-8.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "field_slots.h"
#include "zebconv.h"
#include "zebconv_terms.h"

namespace zeb::rules {

constexpr int kMessageRows = 5;
constexpr size_t kTagFieldLimit = 4;     // characters of a message tag field that are read
constexpr size_t kCodesFieldLimit = 22;  // characters of a message row's codes that are read
constexpr size_t kItemTextLimit = ZEB_SPEC_TEXT_WIDTH - 1;  // bytes of a stored item, leaving its terminator

// How the texts of a row's subfields are joined in the output. The engine
// marks a code that ends a line by kLineEndMark after it.
enum class Divider { Space, Linefeed };
using zeb::kLineEndMark;

// The entry of a row's divider list: "Space" or "Linefeed".
const char* DividerName(Divider divider);

// Only the exact entry "Linefeed" is Linefeed; any other text counts as Space.
Divider DividerFromName(std::string_view name);

// How a format's holdings records are found: the value of its holdings-link
// flag.
using zeb::HoldingsLink;

// The flag that the two holdings choices give. Following is a way of coming
// in separate records, so without separate records it means nothing.
HoldingsLink HoldingsLinkOf(bool separate, bool follow);

// The flag as a listing shows it: "no", "yes", "yes, following", or the
// number of a value this program does not know.
std::string HoldingsLinkLabel(int16_t flag);

// A tag as it is shown: at least three digits, zero-padded (22 gives
// "022", 0 gives "000").
std::string TagText(int tag);

// The number in a tag field, read as the engine reads a tag.
using zeb::TagNumber;

// The text of a slot, up to its terminator, as UTF-8 (EngineTextToUtf8).
std::string SlotText(const FieldSlot& slot);

// One message row: a tag, subfield codes and a divider.
struct MessageRow {
  std::string tag;
  std::string codes;
  Divider divider = Divider::Space;
  bool operator==(const MessageRow&) const = default;
};
using MessageRows = std::array<MessageRow, kMessageRows>;

// The codes of one stored message item, by the divider they belong to:
// a code directly followed by an asterisk ends a line, any other code is
// followed by a space; the asterisks themselves are dropped. Each kind
// keeps its order ("abc*d*": space "ab", line feed "cd").
struct SplitCodes {
  std::string space;
  std::string lineFeed;
};
SplitCodes SplitStoredCodes(std::string_view stored);

// The codes of a row as the engine stores them: as they are for a Space
// row, each followed by an asterisk for a Linefeed row.
std::string StoredCodes(const MessageRow& row);

// The rows that show message items 1 to 5 of `messages` (slot 0 unused).
// An item with tag 0 is an empty row. An item with codes of both kinds
// takes two rows with the same tag, the Space codes first; in the last row
// there is room for the Space codes only. Items that find no row left
// (because such pairs used the rows up) are not shown.
MessageRows RowsFromSlots(const FieldSlotGroup& messages);

// A row as it is stored: the tag cut to 4 characters, the codes to 22,
// the divider by DividerFromName.
MessageRow ReadRow(std::string_view tag, std::string_view codes, std::string_view divider);

// The fields of a format outside the message rows, as typed.
struct FormatFields {
  std::string name;
  std::string titleTag;
  std::string titleSubfields;
  std::string issnTag;
  std::string issnSubfields;
  HoldingsLink holdingsLink = HoldingsLink::None;
};

// The format row to store: the name cut to 30 bytes (a full name has no
// terminator), the tags read by TagNumber, the subfield codes cut to 6
// bytes, never inside a character, and the holdings-link flag.
FormatEntry BuildFormatEntry(const FormatFields& fields);

// One message item before it is cut to its field: a tag and the stored
// form of its codes.
struct JoinedItem {
  int16_t tag;
  std::string text;
  bool operator==(const JoinedItem&) const = default;
};

// The items that `rows` make. A row whose tag reads as 0 or less is left
// out and the later rows move up. A row directly followed by a row with
// the same tag number takes that row's codes too, and the pair is one item.
std::vector<JoinedItem> JoinRows(const MessageRows& rows);

using MessageSpecs = std::array<MessageFieldSpec, ZEB_SPEC_SLOTS>;

// The six message items to store: JoinRows, each text cut to 23 bytes;
// item 0 holds the number of items filled, which are 1 to that number
// without gaps.
MessageSpecs BuildMessageSpecs(const MessageRows& rows);

}  // namespace zeb::rules
