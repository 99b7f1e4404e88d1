// Engine state for tests of the record store, analysis and extraction: a
// clean run, the built-in field selections, captured messages and an output
// file read back byte for byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zeb::test {

// Clears the run state, the pending table, the data store, the field
// selections, the holdings-link flag and the configuration texts; captures
// messages from here on (see Messages()).
void ResetRecordEnv();

// Holdings group 852 abhIt, 866 a, 866 z*; biblio group 022 a, 245 anp.
void UseBuiltInFields(int16_t holdingsLink);

// Sets item i (1-based) of a group and raises the group's count to cover it.
void SetItem(int group, int i, int16_t tag, std::optional<std::string> subfields);

// Messages emitted since the last ResetRecordEnv.
std::vector<std::string>& Messages();

// Adds the record to the pending table, makes it the current row and
// analyses it as record `number`. Answers the row.
int16_t Pend(const std::string& record, int32_t number);

// Handles the last pending row as the run does a bibliographic record:
// empties the data store, processes it and, unless it is rejected, the rows
// before it, writes the group and empties the table. Answers
// ProcessBibliographic's code; the codes of ProcessHoldings go to `holdingsCodes`.
int16_t ProcessGroup(std::vector<int16_t>* holdingsCodes = nullptr);

// An output file for the run: Open sets run().output, Close answers the raw bytes on disk.
class OutputFile {
 public:
  explicit OutputFile(const std::string& name);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  std::string Close();

 private:
  std::string path_;
  bool open_ = false;
};

}  // namespace zeb::test
