// The format table and its file holdings.dat.
#pragma once

#include <cstdint>
#include <string>

#include "zebconv.h"

namespace zeb {

struct FormatTable {
  FormatEntry rows[ZEB_MAX_FORMATS];
  MessageFieldSpec specs[ZEB_MAX_FORMATS][ZEB_SPEC_SLOTS];
  int16_t count = 0;
};

FormatTable& formatTable();

// The built-in rows 0 ("OCLC Serials Union List") and 1 ("USMARC").
FormatEntry BuiltInEntry(int row);
void BuiltInSpecs(int row, MessageFieldSpec specs[ZEB_SPEC_SLOTS]);

// Load step: builds the table from <directory>holdings.dat, completing rows 0
// and 1 from the built-in formats. Sets MarcType to 0.
void LoadFormatTable(const std::string& directory);

// The row's name as a text of at most 30 characters.
std::string FormatName(int row);

// Export bodies.
int32_t CopyKnownTypes(FormatEntry* rows);
int32_t CopyMessageDetails(MessageFieldSpec* specs);
int32_t NextFormatIndex();
int32_t StoreFormat(int32_t index, const FormatEntry* entry, const MessageFieldSpec* specs);

}  // namespace zeb
