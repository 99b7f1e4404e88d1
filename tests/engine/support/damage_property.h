// Files of serial records with some of them damaged and bytes between
// others, and the promise a run going on past damage keeps for them,
// checked knowing only which records were left intact (not how the reader
// finds them). Shared by the property test, which makes its choices from
// seeded random numbers, and the fuzz target, which takes them from its
// input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zeb::test {

// Answers a choice among `count` possibilities (0 to count - 1).
using Chooser = std::function<uint32_t(uint32_t count)>;

struct GeneratedRecord {
  std::string control;  // its 001, which the log's quote of it shows
  std::string issn;     // its 022, the output's first column
  std::string title;    // its 245 as the output's second column must show it
  size_t offset = 0;    // where it starts in the file
  size_t size = 0;      // its bytes there
  enum class Damage { kNone, kFraming, kDirectory } damage = Damage::kNone;
};

struct GeneratedFile {
  std::string bytes;
  std::vector<GeneratedRecord> records;
  bool strayBytes = false;  // bytes between records beyond line ends, NULs, blanks and Ctrl-Z
  bool Damaged() const;
};

// Up to `most` records (at least 1), each damaged or not, with bytes
// between some of them, all as `choose` decides.
GeneratedFile GenerateDamagedFile(const Chooser& choose, size_t most);

// What a run going on past damage made of the file: its output file, its
// log file and its last message (the counts). Empty when the promise is
// kept; otherwise what broke it:
// - every intact record is in the output exactly once, with its title;
// - nothing is output that was not a record of the file, and no record
//   whose framing was damaged;
// - each record whose framing was damaged lies in exactly one damaged
//   record's report (its offset and length), each whose directory was
//   damaged is reported once for it, and no report covers an intact record;
// - a damaged file never ends with "Errors 0", and one without damage or
//   stray bytes always does.
std::string CheckDamagedRun(const GeneratedFile& file, const std::string& output, const std::string& log,
                            const std::string& counts);

}  // namespace zeb::test
