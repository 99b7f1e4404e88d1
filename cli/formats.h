// The format table as zebrinet shows it and chooses from it, and the
// format definitions it takes from the command line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "format_rules.h"
#include "zebconv.h"

namespace zeb::cli {

// A name as messages show it: between single quotes.
std::string Quoted(std::string_view text);

// One row of the engine's format table, its texts as UTF-8.
struct FormatListing {
  int32_t row = 0;
  std::string name;
  int16_t issnTag = 0;
  std::string issnSubfields;
  int16_t titleTag = 0;
  std::string titleSubfields;
  int16_t holdingsLink = 0;
  std::vector<std::pair<int16_t, std::string>> messageFields;  // the used slots, in order
};

// The rows 0 to count - 1 of the buffers GetKnownTypes and GetMessageDetails
// filled. A message slot is in use when its tag is not 0.
std::vector<FormatListing> ListFormats(const FormatEntry* entries, int32_t count, const MessageFieldSpec* specs);

// The table for people: one line per row under a heading, columns aligned.
std::string FormatTableText(const std::vector<FormatListing>& formats);

// The table as a JSON array of objects, one per row.
std::string FormatTableJson(const std::vector<FormatListing>& formats);

// The rows whose name equals `name`, ignoring the case of ASCII letters.
std::vector<int32_t> RowsNamed(const std::vector<FormatListing>& formats, std::string_view name);

// The row that --format names: a row number in the table, or else a name
// that exactly one row carries. Answers an explanation when there is none.
struct FormatChoice {
  int32_t row = -1;
  std::string error;  // empty when row is set
};
FormatChoice ChooseFormat(const std::vector<FormatListing>& formats, std::string_view wanted);

// A field option of `format save`, "TAG[/SUBFIELDS]", as a message row.
// For holdings fields a closing "*" makes every code end a line (divider
// Linefeed), and the tag must be 1 or more; title and ISSN take tag 0 too.
struct FieldOption {
  rules::MessageRow row;
  std::string error;  // empty when row is set
};
FieldOption ParseFieldOption(std::string_view option, std::string_view text, bool holdings);

// A whole format definition from the command line, checked so that nothing
// would be cut to fit the engine's fields: the texts for the shared rules
// and the rows for the message fields, or an explanation.
struct FormatDefinition {
  rules::FormatFields fields;
  rules::MessageRows rows{};
  std::string error;
};
FormatDefinition DefineFormat(std::string_view name, std::string_view issn, std::string_view title,
                              const std::vector<std::string>& holdings, rules::HoldingsLink link);

}  // namespace zeb::cli
