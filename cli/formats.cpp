/*
 * Lists, resolves and defines the engine's formats. ListFormats turns the engine's fixed-width
 * entries and their message-spec slots into FormatListing values with UTF-8 text. FormatTableText
 * and FormatTableJson render those listings for people and for programs. RowsNamed and
 * ChooseFormat find a format by ASCII-case-insensitive name or by row number. ParseFieldOption and
 * DefineFormat check the command-line field options against the engine's width limits, and they
 * build the holdings rows the same way the dialog does.
 */
#include "formats.h"

#include <algorithm>
#include <array>

#include "engine_text.h"

namespace zeb::cli {

namespace {

// The field may lack a terminator, so the text stops at the first NUL or at the width. With width
// 4, "ab\0x" gives "ab".
std::string FieldText(const char* field, size_t width) {
  const std::string_view bytes(field, width);
  return rules::EngineTextToUtf8(bytes.substr(0, bytes.find('\0')));
}

// Only ASCII letters fold; bytes of other characters compare as they are, so a non-ASCII letter
// and its other case differ.
char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

// The tag's text alone when there are no codes, else followed by "/" and the codes. For example,
// codes "ab" give the tag text and "/ab".
std::string TagAndCodes(int16_t tag, const std::string& codes) {
  std::string text = rules::TagText(tag);
  if (!codes.empty()) text += "/" + codes;
  return text;
}

// Width is counted in characters, not bytes, so UTF-8 names line up. A text already as wide or
// wider comes back unchanged.
std::string Padded(const std::string& text, size_t width) {
  const size_t shown = rules::CharCount(text);
  return shown >= width ? text : text + std::string(width - shown, ' ');
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      static const char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// An empty text is not all digits, so "" is never taken as a row number.
bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string Quoted(std::string_view text) {
  // Built piece by piece: GCC 12 takes the sum of literal and string for an
  // overlapping copy (a false -Wrestrict) in optimised builds.
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '\'';
  quoted += text;
  quoted += '\'';
  return quoted;
}

std::vector<FormatListing> ListFormats(const FormatEntry* entries, int32_t count, const MessageFieldSpec* specs) {
  std::vector<FormatListing> formats;
  // The count is held to 0..ZEB_MAX_FORMATS, so a negative or oversized count never reads past the
  // entries.
  for (int32_t r = 0; r < std::clamp<int32_t>(count, 0, ZEB_MAX_FORMATS); ++r) {
    const FormatEntry& entry = entries[r];
    FormatListing listing;
    listing.row = r;
    listing.name = rules::EngineTextToUtf8(rules::FormatEntryName(entry));
    listing.issnTag = entry.issnTag;
    listing.issnSubfields = FieldText(entry.issnSubfields, sizeof entry.issnSubfields);
    listing.titleTag = entry.titleTag;
    listing.titleSubfields = FieldText(entry.titleSubfields, sizeof entry.titleSubfields);
    listing.holdingsLink = entry.holdingsLink;
    // Each row owns ZEB_SPEC_SLOTS slots; slot 0 is skipped, and a slot with tag 0 is left out.
    for (size_t k = 1; k < ZEB_SPEC_SLOTS; ++k) {
      const MessageFieldSpec& spec = specs[static_cast<size_t>(r) * ZEB_SPEC_SLOTS + k];
      // The last byte is no code even when the engine left it unterminated.
      if (spec.tag != 0) listing.messageFields.emplace_back(spec.tag, FieldText(spec.text, sizeof spec.text - 1));
    }
    formats.push_back(std::move(listing));
  }
  return formats;
}

std::string FormatTableText(const std::vector<FormatListing>& formats) {
  constexpr size_t kColumns = 80;
  std::vector<std::array<std::string, 5>> lines;
  std::vector<std::vector<std::string>> fields;  // each row's message fields
  // The header line and the fields header share index 0, so lines and fields stay paired by index.
  lines.push_back({"Row", "Name", "ISSN", "Title", "Separate"});
  fields.push_back({"Message fields"});
  for (const FormatListing& f : formats) {
    lines.push_back({std::to_string(f.row), f.name, TagAndCodes(f.issnTag, f.issnSubfields),
                     TagAndCodes(f.titleTag, f.titleSubfields), rules::HoldingsLinkLabel(f.holdingsLink)});
    fields.emplace_back();
    for (const auto& [tag, codes] : f.messageFields) fields.back().push_back(TagAndCodes(tag, codes));
  }
  // Each column's width is its widest text in characters, header included.
  std::array<size_t, 5> widths{};
  for (const auto& line : lines)
    for (size_t c = 0; c < line.size(); ++c) widths[c] = std::max(widths[c], rules::CharCount(line[c]));
  // The message fields stand in a last column when every line fits the
  // terminal's 80 columns that way, else on lines of their own under each row.
  size_t column = widths[0];
  // Sums the five column widths with their two-space gaps, plus two blanks before the field
  // column. Widths 3,4,5,5,8 give 3+6+7+7+10+2 = 35.
  for (size_t c = 1; c < widths.size(); ++c) column += 2 + widths[c];
  column += 2;
  bool fits = true;
  for (const auto& row : fields) {
    size_t length = column;
    for (const std::string& field : row) length += rules::CharCount(field) + 1;
    // Each field adds its length and one blank; the -1 removes the last blank. One row over 80
    // columns moves every row's fields onto lines of their own.
    fits = fits && length - 1 <= kColumns;
  }
  constexpr size_t kIndent = 5;
  std::string text;
  for (size_t l = 0; l < lines.size(); ++l) {
    const auto& line = lines[l];
    // The row number stands right-aligned, the rest left-aligned; no blanks end a line.
    std::string out = std::string(widths[0] - line[0].size(), ' ') + line[0];
    for (size_t c = 1; c < line.size(); ++c) out += "  " + Padded(line[c], widths[c]);
    size_t at = column;
    // Without room, the padding is trimmed and the fields start on a new line indented by kIndent.
    if (!fits) {
      while (!out.empty() && out.back() == ' ') out.pop_back();
      out += '\n';
      out.append(kIndent, ' ');
      at = kIndent;
    } else {
      out += "  ";
    }
    bool first = true;
    for (const std::string& field : fields[l]) {
      const size_t length = rules::CharCount(field);
      // A field that would pass column 80 starts a new indented line. The first field always stays
      // where it is, even if it is too long.
      if (!first && at + 1 + length > kColumns) {
        out += '\n';
        out.append(kIndent, ' ');
        at = kIndent;
      } else if (!first) {
        out += ' ';
        ++at;
      }
      out += field;
      at += length;
      first = false;
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == '\n')) out.pop_back();
    text += out + "\n";
  }
  return text;
}

std::string FormatTableJson(const std::vector<FormatListing>& formats) {
  std::string json = "[";
  for (const FormatListing& f : formats) {
    // A size above 1 means an object already follows the opening bracket, so a comma goes first.
    json += json.size() > 1 ? ",\n  " : "\n  ";
    json += "{\"row\": " + std::to_string(f.row) + ", \"name\": " + JsonString(f.name);
    json += ", \"issn\": {\"tag\": " + std::to_string(f.issnTag) + ", \"subfields\": " + JsonString(f.issnSubfields);
    json += "}, \"title\": {\"tag\": " + std::to_string(f.titleTag) +
            ", \"subfields\": " + JsonString(f.titleSubfields);
    // separateHoldings carries the raw link number. holdingsFollow is true only for the Follow
    // value.
    json += "}, \"separateHoldings\": " + std::to_string(f.holdingsLink);
    json += std::string(", \"holdingsFollow\": ") +
            (f.holdingsLink == static_cast<int16_t>(rules::HoldingsLink::Follow) ? "true" : "false");
    json += ", \"messageFields\": [";
    for (size_t k = 0; k < f.messageFields.size(); ++k) {
      if (k > 0) json += ", ";
      json += "{\"tag\": " + std::to_string(f.messageFields[k].first) +
              ", \"subfields\": " + JsonString(f.messageFields[k].second) + "}";
    }
    json += "]}";
  }
  // An empty list gives "[]" and a line end.
  return json + (formats.empty() ? "]\n" : "\n]\n");
}

std::vector<int32_t> RowsNamed(const std::vector<FormatListing>& formats, std::string_view name) {
  std::vector<int32_t> rows;
  for (const FormatListing& f : formats)
    if (SameName(f.name, name)) rows.push_back(f.row);
  return rows;
}

FormatChoice ChooseFormat(const std::vector<FormatListing>& formats, std::string_view wanted) {
  // Only one- or two-digit text is tried as a row, and only within the table. "7" with five rows
  // is then looked up as a name, and a format named "3" cannot be chosen by name while row 3
  // exists.
  if (AllDigits(wanted) && wanted.size() <= 2) {
    const int32_t row = std::stoi(std::string(wanted));
    if (row < static_cast<int32_t>(formats.size())) return {row, {}};
  }
  const std::vector<int32_t> rows = RowsNamed(formats, wanted);
  if (rows.size() == 1) return {rows[0], {}};
  if (rows.size() > 1)
    return {-1, "more than one format is named " + Quoted(wanted) + " (rows " + std::to_string(rows[0]) + " and " +
                    std::to_string(rows[1]) + "); give its row number"};
  return {-1, "no format " + Quoted(wanted) + ": give a name or a row number from 0 to " +
                  std::to_string(formats.size() - 1) + " as 'zebrinet formats' lists them"};
}

// The text is TAG or TAG/CODES. With holdings set, "852/ab*" gives tag 852, codes "ab" and a
// line-feed divider.
FieldOption ParseFieldOption(std::string_view option, std::string_view text, bool holdings) {
  const std::string what = std::string(option) + " " + Quoted(text) + ": ";
  const size_t slash = text.find('/');
  const std::string_view tag = text.substr(0, slash);
  std::string_view codes = slash == std::string_view::npos ? std::string_view() : text.substr(slash + 1);
  // An empty tag, such as in "/a", fails AllDigits too.
  if (!AllDigits(tag) || tag.size() > rules::kTagFieldLimit)
    return {{}, what + "the tag must be a number of one to four digits"};
  if (holdings && rules::TagNumber(tag) == 0) return {{}, what + "a holdings field needs a tag other than 0"};
  rules::Divider divider = rules::Divider::Space;
  // A final kLineEndMark on holdings codes picks the line-feed divider and is removed; the mark
  // anywhere else is refused below.
  if (holdings && !codes.empty() && codes.back() == rules::kLineEndMark) {
    divider = rules::Divider::Linefeed;
    codes.remove_suffix(1);
  }
  if (codes.find(rules::kLineEndMark) != std::string_view::npos)
    return {{}, what + (holdings ? "an asterisk may only close the subfield codes" : "subfield codes take no asterisk")};
  return {{std::string(tag), std::string(codes), divider}, {}};
}

FormatDefinition DefineFormat(std::string_view name, std::string_view issn, std::string_view title,
                              const std::vector<std::string>& holdings, rules::HoldingsLink link) {
  FormatDefinition definition;
  const auto fail = [&definition](std::string error) {
    definition.error = std::move(error);
    return definition;
  };
  if (name.empty()) return fail("the format needs a name");
  // The limit is in bytes, so a UTF-8 name may hold fewer characters.
  if (name.size() > ZEB_NAME_WIDTH)
    return fail("the name " + Quoted(name) + " is longer than " + std::to_string(ZEB_NAME_WIDTH) + " bytes");

  const FieldOption issnField = ParseFieldOption("--issn", issn, false);
  if (!issnField.error.empty()) return fail(issnField.error);
  const FieldOption titleField = ParseFieldOption("--title", title, false);
  if (!titleField.error.empty()) return fail(titleField.error);
  // ISSN and title codes are limited in bytes, while holdings codes below are counted in
  // characters.
  for (const auto& [option, field] : {std::pair{"--issn", &issnField}, std::pair{"--title", &titleField}})
    if (field->row.codes.size() > ZEB_SUBFIELD_WIDTH)
      return fail(std::string(option) + ": at most " + std::to_string(ZEB_SUBFIELD_WIDTH) + " subfield codes");

  if (holdings.size() > static_cast<size_t>(rules::kMessageRows))
    return fail("--holdings: at most " + std::to_string(rules::kMessageRows) + " fields");
  for (size_t r = 0; r < holdings.size(); ++r) {
    const FieldOption field = ParseFieldOption("--holdings", holdings[r], true);
    if (!field.error.empty()) return fail(field.error);
    if (rules::CharCount(field.row.codes) > rules::kCodesFieldLimit)
      return fail("--holdings " + Quoted(holdings[r]) + ": at most " + std::to_string(rules::kCodesFieldLimit) +
                  " subfield codes");
    // As the dialog reads its rows, so the same cuts and joins apply.
    definition.rows[r] = rules::ReadRow(field.row.tag, field.row.codes, rules::DividerName(field.row.divider));
  }
  // Rows with the same tag are joined, and each joined text must fit kItemTextLimit bytes.
  for (const rules::JoinedItem& item : rules::JoinRows(definition.rows))
    if (item.text.size() > rules::kItemTextLimit)
      return fail("--holdings: the fields with tag " + rules::TagText(item.tag) + " are stored as " +
                  Quoted(item.text) + ", longer than " + std::to_string(rules::kItemTextLimit) + " characters");

  // The title comes before the ISSN here, unlike in the arguments.
  definition.fields = {std::string(name),          std::string(titleField.row.tag), titleField.row.codes,
                       std::string(issnField.row.tag), issnField.row.codes, link};
  return definition;
}

}  // namespace zeb::cli
