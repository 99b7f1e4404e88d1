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
    if (const int16_t code = ProcessHoldings(run, earlier, linkNumber); code != 0) {
      const auto problem = static_cast<RecordProblem>(code);
      ReportRecordProblem(run, holdings.recordNumber, holdings.text, problem);
      if (problem == RecordProblem::kLinkMismatch && holdings.precedingBibLink == holdings.linkNumber)
        run.seemsToFollow = true;
    }
    table.Release(earlier);
  }
  table.Release(row);
  WriteOutputRecord(run);
  table.count = 0;
  return 0;
}

namespace {

// Holdings that follow: the bibliographic record held back closes its group
// with every record pending beside it, those before it (left by a rejected
// record, or before the first one) and those after it up to row `end`. It
// is processed first, the others in table order, as when holdings precede:
// the same records give the same texts and reports in either order. Rows
// from `end` on stay, moved down to the table's start.
void CloseHeldGroup(Conversion& run, int16_t end) {
  PendingTable& table = run.pending;
  const int16_t held = run.heldRow;
  run.heldRow = -1;
  run.store.Clear();
  if (ProcessBibliographic(run, held) != 0) {
    // Rejected; its followers wait for the next one.
    table.Release(held);
    table.RemoveRows(held, static_cast<int16_t>(held + 1));
    return;
  }
  const int32_t linkNumber = table.rows[held].linkNumber;
  for (int16_t row = 0; row < end; ++row) {
    if (row == held) continue;
    const PendingRecord& holdings = table.rows[row];
    if (const int16_t code = ProcessHoldings(run, row, linkNumber); code != 0)
      ReportRecordProblem(run, holdings.recordNumber, holdings.text, static_cast<RecordProblem>(code));
    table.Release(row);
  }
  table.Release(held);
  WriteOutputRecord(run);
  table.RemoveRows(0, end);
}

}  // namespace

void HandleRecord(Conversion& run, int32_t recordNumber, int16_t row) {
  if (row < 0 || row >= kPendingRows) return;
  ++run.recordsProcessed;
  PendingRecord& record = run.pending.rows[row];
  record.precedingBibLink = run.lastBibLink;
  AnalyseRecord(record, recordNumber, run.settings.holdingsLink != 0);
  if (record.kind != RecordKind::kBibliographic) return;
  run.lastBibLink = record.linkNumber;
  if (run.settings.holdingsLink != kHoldingsFollow) {
    CloseGroup(run, row);
    return;
  }
  // Its holdings are still to come; the one held before has all of its own.
  if (run.heldRow >= 0) CloseHeldGroup(run, row);
  run.heldRow = static_cast<int16_t>(run.pending.count - 1);
}

void EndOfInput(Conversion& run) {
  if (run.heldRow >= 0 && !run.halt.Halted()) CloseHeldGroup(run, run.pending.count);
}

}  // namespace zeb
