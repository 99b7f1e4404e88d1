// Decisions of the format definition dialog that need no window: how one
// stored format becomes the dialog's fields and rows, and how the fields
// become the records that the engine stores.
#pragma once

#include <wx/string.h>

#include <array>
#include <cstdint>
#include <string>

#include "field_slots.h"
#include "zebconv.h"

namespace zeb::app {

constexpr int kMessageRows = 5;

// How the texts of a row's subfields are joined in the output. The engine
// marks a code that ends a line by an asterisk after it.
enum class Divider { Space, Linefeed };

// The entry of a row's divider list.
wxString DividerName(Divider divider);

// Only the exact entry "Linefeed" is Linefeed; any other text counts as Space.
Divider DividerFromName(const wxString& name);

// A tag as the dialog shows it: at least three digits, zero-padded (22
// gives "022", 0 gives "000").
wxString TagText(int tag);

// The number in a tag field, read as a decimal conversion reads it: blanks
// first, an optional sign, then digits up to the first other character; no
// digits give 0. Answers the number's low 16 bits, whatever its size.
int16_t TagNumber(const wxString& text);

// The text of a slot, up to its terminator, as engine text (marc_rules.h).
wxString SlotText(const FieldSlot& slot);

// One message row of the dialog.
struct MessageRow {
  wxString tag;
  wxString codes;
  Divider divider = Divider::Space;
  bool operator==(const MessageRow&) const = default;
};
using MessageRows = std::array<MessageRow, kMessageRows>;

// The codes of one stored message item, by the divider they belong to:
// a code directly followed by an asterisk ends a line, any other code is
// followed by a space; the asterisks themselves are dropped. Each kind
// keeps its order ("abc*d*": space "ab", line feed "cd").
struct SplitCodes {
  wxString space;
  wxString lineFeed;
};
SplitCodes SplitStoredCodes(const wxString& stored);

// The rows that show message items 1 to 5 of `messages` (slot 0 unused).
// An item with tag 0 is an empty row. An item with codes of both kinds
// takes two rows with the same tag, the Space codes first; in the last row
// there is room for the Space codes only. Items that find no row left
// (because such pairs used the rows up) are not shown.
MessageRows RowsFromSlots(const FieldSlotGroup& messages);

// A row as the dialog stores it: the tag cut to 4 characters, the codes to
// 22, the divider by DividerFromName.
MessageRow ReadRow(const wxString& tag, const wxString& codes, const wxString& divider);

// The dialog's fields outside the message rows, as typed.
struct FormatFields {
  wxString name;
  wxString titleTag;
  wxString titleSubfields;
  wxString issnTag;
  wxString issnSubfields;
  bool separate = false;
};

// The format row to store: the name cut to 30 characters (a full name has
// no terminator), the tags read by TagNumber, the subfield codes cut to 6,
// the holdings-link flag 1 or 0. Texts go to the engine as UTF-8, never cut
// inside a character.
FormatEntry BuildFormatEntry(const FormatFields& fields);

using MessageSpecs = std::array<MessageFieldSpec, ZEB_SPEC_SLOTS>;

// The six message items to store, from the rows as ReadRow gives them.
// A row whose tag reads as 0 or less is left out and the later rows move
// up. A Linefeed row stores every code followed by an asterisk. A row
// directly followed by a row with the same tag number takes that row's
// codes too, and the pair is one item. Item texts are cut to 23
// characters; item 0 holds the number of items filled, which are 1 to that
// number without gaps.
MessageSpecs BuildMessageSpecs(const MessageRows& rows);

// `text` for a fixed field of the engine: UTF-8, at most `width` bytes,
// cut before a character that would not fit whole.
std::string EngineFieldText(const wxString& text, size_t width);

}  // namespace zeb::app
