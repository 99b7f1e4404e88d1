#include "record_env.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "extract.h"
#include "library_loader.h"
#include "messages.h"
#include "record.h"
#include "setup.h"
#include "state.h"
#include "store.h"
#include "textfile.h"

namespace zeb::test {

namespace {
int32_t CaptureMessage(const char* text, intptr_t) {
  Messages().emplace_back(text);
  return 0;
}
}  // namespace

std::vector<std::string>& Messages() {
  static std::vector<std::string> messages;
  return messages;
}

void ResetRecordEnv() {
  ClearPendingTable();
  ClearDataStore();
  run() = RunState{};
  EngineState& e = engine();
  for (FieldGroup& g : e.fields.group) {
    g.count = 0;
    for (FieldItem& item : g.items) item = FieldItem{};
  }
  e.holdingsLink = 0;
  e.config = ConfigTexts{};
  Messages().clear();
  RegisterCallback(0, CaptureMessage);
}

void SetItem(int group, int i, int16_t tag, std::optional<std::string> subfields) {
  FieldGroup& g = engine().fields.group[group];
  g.items[i] = FieldItem{tag, std::move(subfields)};
  if (g.count < i) g.count = static_cast<int16_t>(i);
}

void UseBuiltInFields(int16_t holdingsLink) {
  SetItem(kHoldingsGroup, 1, 852, "abhIt");
  SetItem(kHoldingsGroup, 2, 866, "a");
  SetItem(kHoldingsGroup, 3, 866, "z*");
  SetItem(kBiblioGroup, 1, 22, "a");
  SetItem(kBiblioGroup, 2, 245, "anp");
  engine().holdingsLink = holdingsLink;
}

int16_t Pend(const std::string& record, int32_t number) {
  const int16_t row = AddPending(record);
  if (row < 0) return row;
  run().currentRow = row;
  const PendingRecord& r = pendingTable().rows[row];
  AnalyseRecord(number, static_cast<int32_t>(record.size()) - 5, r.text, row);
  return row;
}

int16_t ProcessGroup(std::vector<int16_t>* holdingsCodes) {
  PendingTable& table = pendingTable();
  const int16_t bib = static_cast<int16_t>(table.count - 1);
  run().currentRow = bib;
  ClearDataStore();
  const int16_t code = ProcessBibliographic(bib);
  if (code != 0) {
    ReleasePending(bib);
    table.count = bib;
    return code;
  }
  for (int16_t row = 0; row < bib; ++row) {
    const int16_t c = ProcessHoldings(row, table.rows[bib].linkNumber);
    if (holdingsCodes) holdingsCodes->push_back(c);
    if (c != 0) ReportRecordProblem(table.rows[row].recordNumber, table.rows[row].text, c);
  }
  WriteOutputRecord();
  ClearPendingTable();
  return 0;
}

OutputFile::OutputFile(const std::string& name) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zeb_records_" + std::to_string(zebtest::ProcessId()));
  std::filesystem::create_directories(dir);
  path_ = (dir / name).string();
  TextFile* file = nullptr;
  if (OpenTextFile(path_.c_str(), 1, &file) != 0) throw std::runtime_error("cannot create " + path_);
  run().output = file;
  open_ = true;
}

OutputFile::~OutputFile() {
  if (open_) Close();
}

std::string OutputFile::Close() {
  if (open_) {
    CloseFile(run().output);
    run().output = nullptr;
    open_ = false;
  }
  std::ifstream in(path_, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace zeb::test
