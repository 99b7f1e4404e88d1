/*
 * Holds a test conversion and what it is made from, in function-local statics shared by all tests
 * in the process: the settings, the captured messages and the run. TestRun builds the Conversion
 * from Settings() on first use, so items must be set before that, and SetItem enforces this.
 * ResetRecordEnv clears all three and points callback slot 0 at CaptureMessage, so engine messages
 * land in Messages(). Add, Pend, ProcessGroup, Store and OutputFile all act on the current run,
 * making it if needed.
 */
#include "record_env.h"

#include <memory>
#include <stdexcept>

#include "config.h"
#include "messages.h"
#include "record.h"
#include "state.h"
#include "store.h"
#include "textfile.h"

namespace zeb::test {

namespace {

int32_t CaptureMessage(const char* text, intptr_t) {
  Messages().emplace_back(text);
  return 0;
}

std::unique_ptr<Conversion>& CurrentRun() {
  static std::unique_ptr<Conversion> run;
  return run;
}

}  // namespace

std::vector<std::string>& Messages() {
  static std::vector<std::string> messages;
  return messages;
}

RunSettings& Settings() {
  static RunSettings settings;
  return settings;
}

Conversion& TestRun() {
  std::unique_ptr<Conversion>& run = CurrentRun();
  if (!run) run = std::make_unique<Conversion>(Settings());
  return *run;
}

void NewRun() { CurrentRun().reset(); }

void ResetRecordEnv() {
  NewRun();
  Settings() = RunSettings{};
  ClearConfigTexts();
  Messages().clear();
  RegisterCallback(0, CaptureMessage);
}

void SetItem(int group, int i, int16_t tag, std::optional<std::string> subfields) {
  if (CurrentRun()) throw std::logic_error("the run is made already: set its items first");
  FieldGroup& g = Settings().fields.group[group];
  g.items[i] = FieldItem{tag, std::move(subfields)};
  // For example, setting item 3 in an empty group makes its count 3; items 1 and 2 keep whatever
  // they held.
  if (g.count < i) g.count = static_cast<int16_t>(i);
}

void UseBuiltInFields(int16_t holdingsLink) {
  SetItem(kHoldingsGroup, 1, 852, "abhIt");
  SetItem(kHoldingsGroup, 2, 866, "a");
  SetItem(kHoldingsGroup, 3, 866, "z*");
  SetItem(kBiblioGroup, 1, 22, "a");
  SetItem(kBiblioGroup, 2, 245, "anp");
  Settings().holdingsLink = holdingsLink;
}

int16_t Add(const std::string& record) {
  std::string text = record;
  // AddSwapping takes a non-const string, so a local copy is passed and the caller's record is
  // left intact.
  return TestRun().pending.AddSwapping(text, TestRun().halt);
}

int16_t Pend(const std::string& record, int32_t number) {
  const int16_t row = Add(record);
  // A negative row is passed back without analysis.
  if (row < 0) return row;
  AnalyseRecord(TestRun().pending.rows[row], number, TestRun().settings.holdingsLink != 0);
  return row;
}

void ProcessGroup() {
  const int16_t count = TestRun().pending.count;
  // With three pending rows this closes with (2, 3): the last row's index and the row count.
  CloseGroup(TestRun(), static_cast<int16_t>(count - 1), count);
}

void Store(std::string_view text, int buffer) { StorePiece(TestRun().store, TestRun().halt, text, {}, buffer); }

OutputFile::OutputFile(const std::string& name) {
  path_ = (folder_ / name).string();
  TextFile* file = nullptr;
  // TestRun().output is set only after the file opens; a failure throws first.
  if (OpenTextFile(path_.c_str(), 1, &file) != 0) throw std::runtime_error("cannot create " + path_);
  TestRun().output = file;
  open_ = true;
}

OutputFile::~OutputFile() {
  if (open_) Close();
}

// A second call only reads the file again. The destructor closes the file if the test never did.
std::string OutputFile::Close() {
  if (open_) {
    CloseFile(TestRun().output);
    TestRun().output = nullptr;
    open_ = false;
  }
  return ReadBytes(path_);
}

}  // namespace zeb::test
