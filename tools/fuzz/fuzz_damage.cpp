// Fuzz target: a file of serial records whose damage is the input's choice.
//
// The input's bytes are read as the choices of the damage property's
// generator (tests/engine/support/damage_property.h): how many records,
// which of them are damaged and how (terminator gone, length off, cut
// short, a Ctrl-Z inside, directory bytes overwritten), which hold a lone
// CR or LF in their titles, and what lies between them (line ends, NUL
// padding, stray bytes, a Ctrl-Z with a line end). The file is converted
// going on past damage, and what is checked knows only which records were
// left intact: each of them is in the output exactly once, nothing else is,
// each damaged record is reported once, and a damaged file never ends with
// "Errors 0". It does not restate how the reader finds records.
#include <cstddef>
#include <cstdint>
#include <string>

#include "damage_property.h"
#include "fuzz_support.h"
#include "state.h"

namespace {

// The input's bytes as choices, one byte for a choice among at most 256,
// two for more; a choice past the input's end is 0.
class Choices {
 public:
  Choices(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint32_t operator()(uint32_t count) {
    uint32_t value = Next();
    if (count > 256) value = value << 8 | Next();
    return value % count;
  }

 private:
  uint32_t Next() { return at_ < size_ ? data_[at_++] : 0; }
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

constexpr size_t kMostRecords = 40;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zeb::fuzz::LoadEngineOnce();
  const std::string& dir = zeb::engine().engineDirectory;
  Choices choices(data, size);
  const zeb::test::GeneratedFile file =
      zeb::test::GenerateDamagedFile([&](uint32_t count) { return choices(count); }, kMostRecords);
  zeb::fuzz::Convert(file.bytes, dir, true);
  const std::string broken = zeb::test::CheckDamagedRun(file, zeb::fuzz::ReadFile(dir + "out.txt"),
                                                        zeb::fuzz::ReadFile(dir + "run.log"),
                                                        zeb::fuzz::Messages().back());
  zeb::fuzz::Check(broken.empty(), broken);
  return 0;
}
