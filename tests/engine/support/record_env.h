// A conversion for tests of the record store, analysis and extraction: its
// settings are arranged first, then the run is made from them on first use.
// Messages are captured and an output file is read back byte for byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run.h"
#include "scratch_folder.h"

namespace zeb::test {

// Drops the run, empties the settings and the configuration texts, and
// captures messages from here on (see Messages()).
void ResetRecordEnv();

// The settings the next run is made from; arranged before TestRun() is used.
RunSettings& Settings();

// The run, made from Settings() on first use after a reset or NewRun().
Conversion& TestRun();

// Drops the run, keeping the settings and the messages: the next TestRun() is
// a fresh one.
void NewRun();

// Holdings group 852 abhIt, 866 a, 866 z*; biblio group 022 a, 245 anp.
void UseBuiltInFields(int16_t holdingsLink);

// Sets item i (1-based) of a group and raises the group's count to cover it.
void SetItem(int group, int i, int16_t tag, std::optional<std::string> subfields);

// Messages emitted since the last ResetRecordEnv.
std::vector<std::string>& Messages();

// Puts a copy of the record into the next pending row; answers the row.
int16_t Add(const std::string& record);

// Adds the record and analyses it as record `number`, as a run does with a
// record it has read. Answers the row.
int16_t Pend(const std::string& record, int32_t number);

// Closes the group of the last pending row, which holds a bibliographic
// record, as a run does (CloseGroup).
void ProcessGroup();

// Stores a text whole, without a separator, into buffer 1..3.
void Store(std::string_view text, int buffer);

// An output file for the run, in a scratch folder of its own: Open sets
// TestRun().output, Close answers the raw bytes on disk.
class OutputFile {
 public:
  explicit OutputFile(const std::string& name);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  std::string Close();

 private:
  ScratchFolder folder_;
  std::string path_;
  bool open_ = false;
};

}  // namespace zeb::test
