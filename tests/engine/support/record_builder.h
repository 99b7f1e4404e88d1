// Builds MARC exchange records (ISO 2709) for tests, byte for byte.
//
//   using namespace zeb::test;
//   std::string rec = BuildRecord({
//       Control("001", "12345678"),
//       Data("022", ' ', ' ', {{'a', "0028-0836"}}),
//       Data("245", '1', '0', {{'a', "Nature"}, {'b', "weekly"}}),
//   });
//
// The result is the whole record: a 24-character leader (record length and
// base address filled in, the rest fixed plausible characters), one 12-char
// directory entry per field (tag, 4-digit length including the field
// terminator, 5-digit start counted from the base address), the directory's
// field terminator, the fields' data, and the record terminator 0x1D.
// A control field is its data and 0x1E; a data field is its two indicators,
// then 0x1F, code, value for each subfield, then 0x1E.
//
// Malformed records: build a good one, then edit its bytes. PutDigits writes
// a fixed-width number anywhere (record length at 0, base address at 12, a
// directory entry's length at DirEntry(i) + 3 and its start at DirEntry(i) + 7);
// Raw() gives a field whose bytes are taken exactly as given (no terminator
// added) when a field must lack or misplace its delimiters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "file_bytes.h"

namespace zeb::test {

inline constexpr char kSubfield = '\x1f';
inline constexpr char kFieldEnd = '\x1e';
inline constexpr char kRecordEnd = '\x1d';
inline constexpr size_t kLeaderLength = 24;
inline constexpr size_t kEntryLength = 12;

struct Subfield {
  char code;
  std::string value;
};

struct Field {
  std::string tag;   // three characters, written as given
  std::string body;  // the field's bytes, terminator included
};

// A control field: data and a field terminator.
Field Control(std::string tag, std::string_view data);
// A data field: two indicators, the subfields, a field terminator.
Field Data(std::string tag, char ind1, char ind2, const std::vector<Subfield>& subfields);
// A field whose bytes are exactly `body` (nothing added).
Field Raw(std::string tag, std::string_view body);

// The whole record, with the record terminator after the last field.
std::string BuildRecord(const std::vector<Field>& fields);

// Position of directory entry i (0-based) in a record.
constexpr size_t DirEntry(size_t i) { return kLeaderLength + kEntryLength * i; }

// Overwrites `width` characters at `pos` with `value`, zero-padded (the
// string grows if needed). A negative value writes its digits after a '-'.
void PutDigits(std::string& record, size_t pos, size_t width, long value);

// Base address written in the record's leader (positions 12 to 16).
size_t BaseAddress(std::string_view record);

// The record as some exports write it: its length, and unless told
// otherwise its directory's field lengths and starts, counted in UTF-8
// characters (a byte that is no continuation byte starts one).
std::string CountedInCharacters(std::string record, bool directory = true);

// The records of an exchange file, one after another by their length fields.
std::vector<std::string> SplitRecords(const std::string& file);

// MARCXML (MARC 21 slim) for tests.
inline constexpr char kMarcXmlSlim[] = "http://www.loc.gov/MARC21/slim";
// An exchange record written as a record element, its names with `prefix`;
// the leader's length and base address zeroed, as exports often leave them.
std::string XmlRecord(std::string_view iso, const std::string& prefix = "");
// Record elements in a collection of that namespace, with an XML declaration
// of that encoding, and `doctype` after it.
std::string Collection(const std::string& records, const std::string& encoding = "UTF-8",
                       const std::string& doctype = "");

}  // namespace zeb::test
