#include "run.h"

#include <utility>

#include "extract.h"
#include "messages.h"
#include "record.h"

namespace zeb {

Conversion::Conversion(RunSettings runSettings)
    : settings(std::move(runSettings)),
      plan(std::make_unique<ExtractionPlan>(settings.fields)),
      characters(settings.charset == OutputCharset::kAsRead ? nullptr
                                                            : std::make_unique<RunCharacters>(settings.charset)) {}

Conversion::~Conversion() = default;

void CloseGroup(Conversion& run, int16_t bib, int16_t end) {
  PendingTable& table = run.pending;
  run.store.Clear();
  if (ProcessBibliographic(run, bib) != 0) {
    // Rejected; the records beside it wait for the next one.
    table.Release(bib);
    table.RemoveRows(bib, static_cast<int16_t>(bib + 1));
    return;
  }
  // Where holdings are to follow, one that matches the record before it is
  // in its right place: no hint there.
  const bool mayHint = !run.settings.HoldingsFollow();
  const int32_t linkNumber = table.rows[bib].linkNumber;
  for (int16_t row = 0; row < end; ++row) {
    if (row == bib) continue;
    const PendingRecord& holdings = table.rows[row];
    if (const int16_t code = ProcessHoldings(run, row, linkNumber); code != 0) {
      const auto problem = static_cast<RecordProblem>(code);
      ReportRecordProblem(run, holdings.recordNumber, holdings.text, problem);
      if (mayHint && problem == RecordProblem::kLinkMismatch && holdings.precedingBibLink == holdings.linkNumber)
        run.seemsToFollow = true;
    }
    table.Release(row);
  }
  table.Release(bib);
  WriteOutputRecord(run);
  table.RemoveRows(0, end);
}

namespace {

// Holdings that follow: the bibliographic record held back closes its group
// with the rows before `end` (those after it, and any a rejected record or
// the file's start left before it), once they are known to be all.
void CloseHeldGroup(Conversion& run, int16_t end) {
  const int16_t held = run.heldRow;
  run.heldRow = -1;
  CloseGroup(run, held, end);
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
  if (!run.settings.HoldingsFollow()) {
    CloseGroup(run, row, static_cast<int16_t>(row + 1));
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
