/*
 * Holds the one table of problem codes and turns problems reported by the engine into rows, cells
 * and CSV text. ProblemFromEngine makes a ProblemRow from the callback's arguments. ProblemCell
 * renders one column of a row and gets its words through ProblemMeaning. ProblemsCsv walks
 * kProblemColumns to write a header line and one line per row, quoting fields through AppendField.
 * The table is a plain array searched linearly.
 */
#include "problem_list.h"

#include <algorithm>
#include <iterator>

#include "engine_text.h"

namespace zeb::rules {

namespace {

// Codes 1 and 6 are the only rows with a second text; every other row has null there.
constexpr ProblemCode kCodes[] = {
    {1,
     "a holdings record that no bibliographic record with its control number followed before the end of the "
     "file; it is left out",
     "a record without a 001, so not taken as a bibliographic record, that waited like a holdings record until "
     "the end of the file; it is left out"},
    {6,
     "a holdings record whose control number differs from that of the bibliographic record it was grouped "
     "with; its holdings are left out",
     "a record without a 001 (a holdings record without one, or a bibliographic record that could not be taken "
     "as one) that waited like a holdings record and was grouped with the next bibliographic record; it is "
     "left out"},
    {8, "a bibliographic record with neither ISSN nor title; it is left out", nullptr},
    {11, "an ISSN that cannot be brought to standard form; it is written as it stands", nullptr},
    {13, "the file ends inside a record; the conversion stops", nullptr},
    {14,
     "a damaged record (a length that is not five digits, or that does not end on the record's terminator), "
     "or bytes between records that start no record; skipped, and the conversion goes on",
     nullptr},
    {15, "a record of the holdings file without a 004; it is left out", nullptr},
    {16, "a record of the holdings file whose 004 names no record of the input; it is left out", nullptr},
    {17,
     "a MARCXML record that cannot be a MARC exchange record (no leader, a leader that is not 24 characters, a "
     "tag that is not three characters, an indicator or a subfield code that is not one ASCII character, a "
     "subfield without a code, a field over 9999 or a record over 99999 bytes); it is left out",
     nullptr},
    {18, "a holdings record (one with a 004) in the input while a holdings file is named; it is left out",
     nullptr},
    {19,
     "a directory entry whose field does not lie within the record (it starts or runs past the record's end, or "
     "its numbers are not digits); that field is left out and the rest of the record converts",
     nullptr},
    {22, "a bibliographic record with a title but no ISSN", nullptr},
    {23,
     "a tab, line feed or carriage return inside a value written to the output; each is written as one space, "
     "so that the line and its columns stay whole",
     nullptr},
    {29, "a bibliographic record with an ISSN but no title", nullptr},
    {31,
     "a bibliographic record whose 001 an earlier record of the input has, while a holdings file is named: the "
     "holdings with that 004 went to the earlier record, and this one is written without holdings",
     nullptr},
};

// A field needs quotes when it holds a comma, a double quote, CR or LF; any other field goes out
// as it stands.
bool NeedsQuotes(std::string_view field) { return field.find_first_of(",\"\r\n") != std::string_view::npos; }

void AppendField(std::string& csv, std::string_view field) {
  if (!NeedsQuotes(field)) {
    csv.append(field);
    return;
  }
  csv += '"';
  // Each quote is doubled inside the outer quotes: a"b is written as "a""b".
  for (char c : field) {
    if (c == '"') csv += '"';
    csv += c;
  }
  csv += '"';
}

}  // namespace

// The span views the static table, so it stays valid for the life of the program.
std::span<const ProblemCode> ProblemCodes() { return kCodes; }

std::string ProblemMeaning(int code, bool hasControlNumber) {
  const auto* found =
      std::find_if(std::begin(kCodes), std::end(kCodes), [code](const ProblemCode& c) { return c.code == code; });
  // A code missing from the table still gives text: 42 gives "unknown code 42".
  if (found == std::end(kCodes)) return "unknown code " + std::to_string(code);
  // The second wording is used only when the record lacks a 001 and the row has one; code 8
  // without a 001 still gives its single meaning.
  return !hasControlNumber && found->withoutControlNumber ? found->withoutControlNumber : found->meaning;
}

ProblemRow ProblemFromEngine(int32_t record, const char* controlNumber, const char* title, int32_t code,
                             uint64_t offset, int32_t inHoldingsFile) {
  ProblemRow row;
  row.record = record;
  // Null texts from the engine become empty strings before conversion.
  row.controlNumber = EngineTextToUtf8(controlNumber ? controlNumber : "");
  row.title = EngineTextToUtf8(title ? title : "");
  row.code = code;
  row.offset = offset;
  // Any nonzero flag counts as the holdings file.
  row.inHoldingsFile = inHoldingsFile != 0;
  return row;
}

std::string ProblemCell(const ProblemRow& row, size_t column) {
  switch (column) {
    case 0:
      // Record 12 of the holdings file shows as "holdings file 12"; record 12 of the input shows
      // as "12".
      return (row.inHoldingsFile ? "holdings file " : "") + std::to_string(row.record);
    case 1:
      return row.controlNumber;
    case 2:
      return row.title;
    case 3:
      return std::to_string(row.code);
    case 4:
      // Whether the record has a 001 is judged by its converted control number being non-empty.
      return ProblemMeaning(row.code, !row.controlNumber.empty());
    case 5:
      // The kUnknownProblemOffset sentinel leaves the cell empty instead of printing
      // 18446744073709551615.
      return row.offset == kUnknownProblemOffset ? std::string() : std::to_string(row.offset);
    default:
      // A column past the last gives empty text.
      return {};
  }
}

std::string ProblemsCsv(const std::vector<ProblemRow>& rows) {
  std::string csv;
  // line writes one CSV line. It takes each column's text from the callable it is given, separates
  // the fields with commas and ends the line with CR LF.
  const auto line = [&csv](auto cell) {
    for (size_t column = 0; column < std::size(kProblemColumns); ++column) {
      if (column > 0) csv += ',';
      AppendField(csv, cell(column));
    }
    csv += "\r\n";
  };
  // The header goes through the same quoting as the data rows, although none of the column names
  // needs it.
  line([](size_t column) { return std::string(kProblemColumns[column]); });
  for (const ProblemRow& row : rows) line([&row](size_t column) { return ProblemCell(row, column); });
  return csv;
}

}  // namespace zeb::rules
