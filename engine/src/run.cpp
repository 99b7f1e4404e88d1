#include "run.h"

#include <utility>

#include "extract.h"
#include "messages.h"
#include "record.h"

namespace zeb {

Conversion::Conversion(RunSettings runSettings)
    : settings(std::move(runSettings)), plan(std::make_unique<ExtractionPlan>(settings.fields)) {}

Conversion::~Conversion() = default;

int16_t CloseGroup(Conversion& run, int16_t row) {
  PendingTable& table = run.pending;
  run.store.Clear();
  if (const int16_t code = ProcessBibliographic(run, row); code != 0) {
    // Rejected; what was pending before it waits for the next one.
    table.Release(row);
    table.count = row;
    return code;
  }
  const int32_t linkNumber = table.rows[row].linkNumber;
  for (int16_t earlier = 0; earlier < row; ++earlier) {
    const PendingRecord& holdings = table.rows[earlier];
    if (const int16_t code = ProcessHoldings(run, earlier, linkNumber); code != 0)
      ReportRecordProblem(run, holdings.recordNumber, holdings.text, static_cast<RecordProblem>(code));
    table.Release(earlier);
  }
  table.Release(row);
  WriteOutputRecord(run);
  table.count = 0;
  return 0;
}

void HandleRecord(Conversion& run, int32_t recordNumber, int16_t row) {
  if (row < 0 || row >= kPendingRows) return;
  ++run.recordsProcessed;
  PendingRecord& record = run.pending.rows[row];
  AnalyseRecord(record, recordNumber, run.settings.holdingsLink != 0);
  if (record.kind == RecordKind::kBibliographic) CloseGroup(run, row);
}

}  // namespace zeb
