#include "damage_property.h"

#include <cstdio>
#include <map>
#include <string_view>

#include "record_builder.h"

namespace zeb::test {

namespace {

enum Damage : uint32_t { kTerminatorGone, kLengthOff, kCutShort, kCtrlZInside, kDirectoryOverwritten, kDamages };
enum Gap : uint32_t { kLineFeed, kCrLf, kNulBlock, kStrayBytes, kCtrlZLineEnd, kGaps };

void PutLength(std::string& record, size_t length) {
  char digits[6];
  std::snprintf(digits, sizeof digits, "%05zu", length % 100000);
  record.replace(0, 5, digits, 5);
}

// The base address: where the fields' data starts.
size_t BaseOf(const std::string& record) { return std::stoul(record.substr(12, 5)); }

}  // namespace

bool GeneratedFile::Damaged() const {
  for (const GeneratedRecord& r : records)
    if (r.damage != GeneratedRecord::Damage::kNone) return true;
  return false;
}

GeneratedFile GenerateDamagedFile(const Chooser& choose, size_t most) {
  GeneratedFile file;
  const size_t count = 1 + choose(static_cast<uint32_t>(most));
  for (size_t i = 0; i < count; ++i) {
    GeneratedRecord r;
    r.control = std::to_string(100000 + i);
    r.control.insert(r.control.begin(), 'c');
    const std::string number = std::to_string(10000000 + i);
    r.issn = number.substr(0, 4) + "-" + number.substr(4);
    // A few titles hold a lone CR or LF, written as a space.
    std::string title = "Record " + std::to_string(i);
    r.title = title;
    if (choose(8) == 0) {
      const char brk = choose(2) ? '\r' : '\n';
      title.push_back(brk);
      title += "part";
      r.title += " part";
    }
    std::string record = BuildRecord({Control("001", r.control), Data("022", ' ', ' ', {{'a', r.issn}}),
                                      Data("245", '1', '0', {{'a', title}})});
    if (choose(4) == 0) {
      const size_t base = BaseOf(record);
      switch (choose(kDamages)) {
        case kTerminatorGone:
          record.pop_back();
          break;
        case kLengthOff: {
          const size_t off = 1 + choose(5);
          PutLength(record, choose(2) ? record.size() + off : record.size() - off);
          break;
        }
        case kCutShort:
          // Anywhere after the directory: a record cut within its leader,
          // after stray bytes, cannot be told from them.
          record.resize(base + choose(static_cast<uint32_t>(record.size() - 1 - base)));
          break;
        case kCtrlZInside:
          record.insert(base + choose(static_cast<uint32_t>(record.size() - 1 - base)), 1, '\x1a');
          break;
        case kDirectoryOverwritten:
          // The 245's entry, the third, gets letters for its length.
          record.replace(24 + 2 * 12 + 3, 4, "XXXX");
          break;
      }
    }
    // What kind of damage it got, from the bytes themselves.
    if (record.find("XXXX") != std::string::npos)
      r.damage = GeneratedRecord::Damage::kDirectory;
    else if (record.size() < 5 || record.back() != '\x1d' || std::stoul(record.substr(0, 5)) != record.size())
      r.damage = GeneratedRecord::Damage::kFraming;
    r.offset = file.bytes.size();
    r.size = record.size();
    file.bytes += record;
    file.records.push_back(r);
    if (choose(3) != 0) continue;
    switch (choose(kGaps)) {
      case kLineFeed:
        file.bytes += "\n";
        break;
      case kCrLf:
        file.bytes += "\r\n";
        break;
      case kNulBlock:
        file.bytes.append((2048 - file.bytes.size() % 2048) % 2048, '\0');
        break;
      case kStrayBytes: {
        const size_t n = 1 + choose(100);
        // Not a terminator first: it would end a record that lost its own
        // where it should have, and make it whole.
        for (size_t k = 0; k < n; ++k) {
          const auto c = static_cast<char>(choose(256));
          file.bytes += k == 0 && c == '\x1d' ? 'x' : c;
        }
        file.strayBytes = true;
        break;
      }
      case kCtrlZLineEnd:
        file.bytes += choose(2) ? "\x1a\r\n" : "\x1a\n";
        break;
    }
  }
  // Stray bytes after a damaged record may by chance hold a terminator just
  // where its length says, which makes it whole: that byte is changed.
  std::string& bytes = file.bytes;
  for (size_t i = 0; i < file.records.size(); ++i) {
    const GeneratedRecord& r = file.records[i];
    if (r.damage != GeneratedRecord::Damage::kFraming || bytes.size() < r.offset + 5) continue;
    const std::string digits = bytes.substr(r.offset, 5);
    if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const size_t end = r.offset + std::stoul(digits) - 1;
    const size_t next = i + 1 < file.records.size() ? file.records[i + 1].offset : bytes.size();
    if (end >= r.offset + r.size && end < next && bytes.find('\x1d', r.offset) == end) bytes[end] = 'x';
  }
  return file;
}

namespace {

// The spans the log gives: damaged records' ("at byte X, N bytes") and
// bytes passed over ("Skipped N bytes at byte X").
struct Span {
  unsigned long long offset;
  unsigned long long bytes;
};

std::vector<Span> LogSpans(const std::string& log) {
  std::vector<Span> spans;
  for (size_t at = 0; at < log.size();) {
    const size_t end = log.find('\n', at);
    const std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
    Span span{};
    int number = 0;
    if (std::sscanf(line.c_str(), "Record %d invalid : error 14 at byte %llu, %llu bytes", &number, &span.offset,
                    &span.bytes) == 3 ||
        std::sscanf(line.c_str(), "Skipped %llu bytes at byte %llu", &span.bytes, &span.offset) == 2)
      spans.push_back(span);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return spans;
}

}  // namespace

std::string CheckDamagedRun(const GeneratedFile& file, const std::string& output, const std::string& log,
                            const std::string& counts) {
  std::map<std::string, size_t> byIssn;
  for (size_t i = 0; i < file.records.size(); ++i) byIssn[file.records[i].issn] = i;
  // Each output row: ISSN, tab, title and a blank, tab, then an empty line.
  std::vector<int> rows(file.records.size(), 0);
  for (size_t at = 0; at < output.size();) {
    const size_t end = output.find("\r\n\r\n", at);
    if (end == std::string::npos) return "the output ends inside a row";
    const std::string row = output.substr(at, end - at);
    at = end + 4;
    const size_t tab = row.find('\t');
    const auto found = byIssn.find(row.substr(0, tab));
    if (tab == std::string::npos || found == byIssn.end()) return "a row that is no record's: " + row;
    const GeneratedRecord& r = file.records[found->second];
    if (r.damage == GeneratedRecord::Damage::kFraming) return "a record whose framing was damaged is output: " + row;
    if (r.damage == GeneratedRecord::Damage::kNone && row != r.issn + "\t" + r.title + " \t")
      return "a record is output otherwise than it is: " + row;
    ++rows[found->second];
  }
  const std::vector<Span> spans = LogSpans(log);
  const auto covering = [&](size_t offset) {
    int n = 0;
    for (const Span& s : spans) n += offset >= s.offset && offset < s.offset + s.bytes;
    return n;
  };
  for (size_t i = 0; i < file.records.size(); ++i) {
    const GeneratedRecord& r = file.records[i];
    const std::string which = "record " + std::to_string(i) + " at byte " + std::to_string(r.offset);
    switch (r.damage) {
      case GeneratedRecord::Damage::kNone:
        if (rows[i] != 1) return which + ", intact, is output " + std::to_string(rows[i]) + " times";
        if (covering(r.offset) != 0) return which + ", intact, lies in a damaged record's report";
        break;
      case GeneratedRecord::Damage::kFraming:
        if (covering(r.offset) != 1)
          return which + ", damaged, lies in " + std::to_string(covering(r.offset)) + " reports";
        break;
      case GeneratedRecord::Damage::kDirectory: {
        if (rows[i] > 1) return which + " is output more than once";
        // Its report quotes its start, which holds its 001.
        int reports = 0;
        for (size_t at = log.find(" : error 19\r\n"); at != std::string::npos; at = log.find(" : error 19\r\n", at + 1))
          reports += log.compare(at + 13, 80, file.bytes, r.offset, 80) == 0;
        if (reports != 1) return which + ", its directory damaged, is reported " + std::to_string(reports) + " times";
        break;
      }
    }
  }
  if (file.Damaged() && counts.starts_with("Errors 0 ")) return "a damaged file ends with " + counts;
  // Stray bytes that run into a record terminator are a damaged record of
  // their own; a file without them or damage has no error.
  if (!file.Damaged() && !file.strayBytes && !counts.starts_with("Errors 0 "))
    return "a sound file ends with " + counts;
  return {};
}

}  // namespace zeb::test
