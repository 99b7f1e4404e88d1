// The format table and its file holdings.dat.
#pragma once

#include <array>
#include <cstring>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zebconv.h"

namespace zeb {

struct FormatTable {
  FormatEntry rows[ZEB_MAX_FORMATS];
  MessageFieldSpec specs[ZEB_MAX_FORMATS][ZEB_SPEC_SLOTS];
  int16_t count = 0;
};

FormatTable& formatTable();

// Text of a fixed-width field of a row: up to its first NUL, never past its width.
inline std::string_view FieldText(const char* field, size_t width) { return {field, strnlen(field, width)}; }

// Message field slots 1..5 follow the count slot 0, whose tag is kept within 0..5.
constexpr int kMaxMessageFields = ZEB_SPEC_SLOTS - 1;

// The built-in rows 0 ("OCLC Serials Union List") and 1 ("USMARC").
FormatEntry BuiltInEntry(int row);
void BuiltInSpecs(int row, MessageFieldSpec specs[ZEB_SPEC_SLOTS]);

// Load step: builds the table from <directory>holdings.dat, completing rows 0
// and 1 from the built-in formats.
void LoadFormatTable(const std::string& directory);

// The row's name as a text of at most 30 characters; empty for a row outside the table.
std::string FormatName(int row);

// Export bodies.
int32_t CopyKnownTypes(FormatEntry* rows);
int32_t CopyMessageDetails(MessageFieldSpec* specs);
int32_t NextFormatIndex();
int32_t StoreFormat(int32_t index, const FormatEntry* entry, const MessageFieldSpec* specs);

// --- holdings.dat lines -----------------------------------------------------

struct FormatRow {
  FormatEntry entry{};
  MessageFieldSpec specs[ZEB_SPEC_SLOTS]{};
};


// The line for a row, ending with ",\n".
std::string FormatLine(const FormatEntry& entry, const MessageFieldSpec specs[ZEB_SPEC_SLOTS]);

// The first 20 lines of a holdings file; a line is absent when the file ends
// before its line feed or it begins with a NUL. All absent when the file
// cannot be opened. A line holds 18 fields, each followed by a comma:
// missing fields read as empty, fields past the 18th are ignored, texts are
// cut to their width, numbers read as NumberFromChars does, and the count
// slot is kept within 0..5. A NUL ends the line's content.
std::array<std::optional<FormatRow>, ZEB_MAX_FORMATS> ReadHoldingsLines(const std::string& path);

// Replaces <directory>holdings.dat with the table's rows in use, through a
// temporary file renamed over the old one, so a failed write leaves the old
// file as it was. True when the new file is in place.
bool WriteHoldingsFile(const std::string& directory, const FormatTable& table);

}  // namespace zeb
