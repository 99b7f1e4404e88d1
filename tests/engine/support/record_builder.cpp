/*
 * Assembles ISO 2709 records byte for byte and reads their numeric fields back. Field builders
 * give tag and body pairs. BuildRecord writes a directory entry for each field, then stamps the
 * record length and base address into a fixed leader through PutDigits. BaseAddress and the
 * directory layout let CountedInCharacters, SplitRecords and XmlRecord walk an existing record.
 * Those three read the numbers in the record, not what the fields hold. XmlRecord and Collection
 * turn records into MARCXML text, escaping the four characters & < > and a double quote.
 */
#include "record_builder.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace zeb::test {

namespace {
// Status n, type a, level s, no control type, character coding blank,
// indicator and subfield code counts 2 and 2, encoding level blank, and the
// entry map 4500.
constexpr std::string_view kLeaderTemplate = "00000nas  2200000   4500";
}  // namespace

Field Control(std::string tag, std::string_view data) {
  std::string body(data);
  body.push_back(kFieldEnd);
  return {std::move(tag), std::move(body)};
}

Field Data(std::string tag, char ind1, char ind2, const std::vector<Subfield>& subfields) {
  std::string body{ind1, ind2};
  for (const Subfield& s : subfields) {
    body.push_back(kSubfield);
    body.push_back(s.code);
    body += s.value;
  }
  body.push_back(kFieldEnd);
  return {std::move(tag), std::move(body)};
}

Field Raw(std::string tag, std::string_view body) { return {std::move(tag), std::string(body)}; }

// For example, 42 at width 5 writes "00042". A record shorter than pos + width is first padded
// with spaces. A value with more digits than width throws instead of being cut.
void PutDigits(std::string& record, size_t pos, size_t width, long value) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (value < 0) digits.insert(0, 1, '-');
  if (digits.size() > width) throw std::invalid_argument("PutDigits: value wider than its field");
  digits.insert(0, width - digits.size(), '0');
  if (record.size() < pos + width) record.resize(pos + width, ' ');
  record.replace(pos, width, digits);
}

// Worked example: one Control("001", "12345678") has a 9-byte body, so its entry is "001" "0009"
// "00000". The directory plus its terminator is 13 bytes, so the base is 24 + 13 = 37. The data
// plus the record terminator is 10 bytes, so the length is 47.
std::string BuildRecord(const std::vector<Field>& fields) {
  std::string directory;
  std::string data;
  for (const Field& f : fields) {
    std::string entry = f.tag;
    // Pads a short tag with spaces and truncates a longer one, so each entry stays 12 characters.
    entry.resize(3, ' ');
    PutDigits(entry, 3, 4, static_cast<long>(f.body.size()));
    PutDigits(entry, 7, 5, static_cast<long>(data.size()));
    directory += entry;
    data += f.body;
  }
  directory.push_back(kFieldEnd);
  data.push_back(kRecordEnd);

  std::string record(kLeaderTemplate);
  const size_t base = kLeaderLength + directory.size();
  record += directory;
  record += data;
  PutDigits(record, 0, 5, static_cast<long>(record.size()));
  PutDigits(record, 12, 5, static_cast<long>(base));
  return record;
}

// Non-digit characters are skipped rather than read as zero. A record shorter than 17 characters
// yields what its digits give, and an empty one yields 0.
size_t BaseAddress(std::string_view record) {
  size_t value = 0;
  for (size_t i = 12; i < 17 && i < record.size(); ++i)
    if (record[i] >= '0' && record[i] <= '9') value = value * 10 + static_cast<size_t>(record[i] - '0');
  return value;
}

// The loop stops at entry + 1 == base, the directory's own terminator. Each start becomes the
// character count of the data before it. For example, a body "Caf" + C3 A9 + 1E is 6 bytes but 5
// characters, so its length becomes 0005. The rewrites keep each width, so byte offsets stay valid
// while later entries are read.
std::string CountedInCharacters(std::string record, bool directory) {
  const auto characters = [](std::string_view bytes) {
    return std::count_if(bytes.begin(), bytes.end(),
                         [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
  };
  const size_t base = BaseAddress(record);
  for (size_t entry = kLeaderLength; directory && entry + 1 < base; entry += kEntryLength) {
    const size_t length = std::stoul(record.substr(entry + 3, 4));
    const size_t start = std::stoul(record.substr(entry + 7, 5));
    PutDigits(record, entry + 3, 4, characters(std::string_view(record).substr(base + start, length)));
    PutDigits(record, entry + 7, 5, characters(std::string_view(record).substr(base, start)));
  }
  PutDigits(record, 0, 5, characters(record));
  return record;
}

// Each record's first five characters give its length. Reading stops when fewer than five bytes
// remain, and a final short record is taken as far as the file goes.
std::vector<std::string> SplitRecords(const std::string& file) {
  std::vector<std::string> records;
  for (size_t at = 0; at + 5 <= file.size();) {
    const size_t length = std::stoul(file.substr(at, 5));
    records.push_back(file.substr(at, length));
    at += length;
  }
  return records;
}

namespace {

std::string Escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

// An exchange record written as a MARC 21 slim record element, its names
// with `prefix`; the leader's length and base address zeroed, as exports
// often leave them.
std::string XmlRecord(std::string_view iso, const std::string& prefix) {
  const size_t base = BaseAddress(iso);
  std::string leader(iso.substr(0, kLeaderLength));
  leader.replace(0, 5, "00000");
  leader.replace(12, 5, "00000");
  std::string out = "<" + prefix + "record>\n  <" + prefix + "leader>" + leader + "</" + prefix + "leader>\n";
  // An entry is read only while it ends before the directory terminator at base - 1. Tags that
  // compare below "010" as strings become control fields.
  for (size_t at = kLeaderLength; at + kEntryLength < base; at += kEntryLength) {
    const std::string tag(iso.substr(at, 3));
    const size_t length = std::stoul(std::string(iso.substr(at + 3, 4)));
    const size_t start = std::stoul(std::string(iso.substr(at + 7, 5)));
    // length - 1 drops the field terminator from the body.
    const std::string_view body = iso.substr(base + start, length - 1);
    if (tag < "010") {
      out += "  <" + prefix + "controlfield tag=\"" + tag + "\">" + Escaped(body) + "</" + prefix + "controlfield>\n";
      continue;
    }
    out += "  <" + prefix + "datafield tag=\"" + tag + "\" ind1=\"" + std::string(1, body[0]) + "\" ind2=\"" +
           std::string(1, body[1]) + "\">\n";
    size_t sub = body.find(kSubfield);
    while (sub != std::string_view::npos) {
      const size_t next = body.find(kSubfield, sub + 1);
      // A value runs from after its code to the next delimiter; the last one runs to the end of
      // the body.
      const std::string_view value = body.substr(sub + 2, next == std::string_view::npos ? next : next - sub - 2);
      out += "    <" + prefix + "subfield code=\"" + std::string(1, body[sub + 1]) + "\">" + Escaped(value) + "</" +
             prefix + "subfield>\n";
      sub = next;
    }
    out += "  </" + prefix + "datafield>\n";
  }
  return out + "</" + prefix + "record>\n";
}


// The doctype goes between the declaration and the root element, and the records are inserted
// unchanged.
std::string Collection(const std::string& records, const std::string& encoding, const std::string& doctype) {
  return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n" + doctype + "<collection xmlns=\"" + std::string(kMarcXmlSlim) +
         "\">\n" + records + "</collection>\n";
}

}  // namespace zeb::test
