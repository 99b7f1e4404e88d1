#include "run.h"

#include <utility>

#include "extract.h"
#include "holdings_join.h"
#include "messages.h"
#include "record.h"
#include "textfile.h"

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

namespace {

// The record in `row`, numbered `recordNumber` among the records as one file
// would hold them.
void HandleOne(Conversion& run, int32_t recordNumber, int16_t row) {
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

void DropRow(PendingTable& table, int16_t row) {
  table.Release(row);
  table.RemoveRows(row, static_cast<int16_t>(row + 1));
}

// A record of the holdings file goes into the index by its 004; one without
// is reported and left out. A record read where it lies in the file's
// buffer is the file's own bytes, and is read back from there where the
// file can be read so; an exchange record read otherwise may differ from
// them, and one made from MARCXML does.
void IndexHoldings(Conversion& run, int32_t number, int16_t row) {
  const std::string_view record = run.pending.rows[row].text;
  if (const std::optional<std::string_view> key = HoldingsKey(record)) {
    const std::optional<uint64_t> inFile = run.xmlInput || !run.holdingsReadAtOffsets ? std::nullopt
                                           : run.recordInFile                          ? run.recordInFile
                                                                                       : BufferedOffset(run.input, record);
    if (!run.holdings->Add(record, *key, number, inFile)) run.halt.code = HaltCode::kHoldingsFile;
  } else {
    ReportHoldingsFileProblem(run, number, record, RecordProblem::kHoldingsWithoutLink);
  }
  DropRow(run.pending, row);
}

// A record of the bibliographic file, number `number` there. A holdings
// record is reported and left out. A bibliographic record takes its
// holdings from the index and goes on with them in the order the format
// expects: before it, or after it.
void JoinRecord(Conversion& run, int32_t number, int16_t row) {
  PendingTable& table = run.pending;
  const std::string_view record = table.rows[row].text;
  if (HoldingsKey(record)) {
    ReportRecordProblem(run, number, record, RecordProblem::kHoldingsAmongBibliographic);
    DropRow(table, row);
    --run.numberShift;
    return;
  }
  const int32_t at = number + run.numberShift;
  const std::optional<std::string_view> key = BibliographicKey(record);
  if (!key) {
    HandleOne(run, at, row);
    return;
  }
  HoldingsIndex::Taken taken = run.holdings->Take(*key);
  if (taken.readFailed) {
    run.halt.code = HaltCode::kHoldingsFile;
    return;
  }
  if (taken.takenBefore) ReportRecordProblem(run, at, record, RecordProblem::kControlNumberShared);
  const auto count = static_cast<int32_t>(taken.records.size());
  run.numberShift += count;
  if (run.settings.HoldingsFollow()) {
    HandleOne(run, at, row);
    for (int32_t i = 0; i < count && !run.halt.Halted(); ++i) {
      const int16_t added = table.AddSwapping(taken.records[static_cast<size_t>(i)], run.halt);
      if (added < 0) return;
      HandleOne(run, at + 1 + i, added);
    }
    return;
  }
  // Before it: the holdings go into the rows after it, and it moves past them.
  for (int32_t i = 0; i < count; ++i)
    if (table.AddSwapping(taken.records[static_cast<size_t>(i)], run.halt) < 0) return;
  table.MoveToEnd(row);
  for (int32_t i = 0; i < count; ++i) HandleOne(run, at + i, static_cast<int16_t>(row + i));
  HandleOne(run, at + count, static_cast<int16_t>(row + count));
}

}  // namespace

void HandleRecord(Conversion& run, int32_t recordNumber, int16_t row) {
  if (row < 0 || row >= kPendingRows) return;
  if (run.readingHoldings)
    IndexHoldings(run, recordNumber, row);
  else if (run.holdings)
    JoinRecord(run, recordNumber, row);
  else
    HandleOne(run, recordNumber, row);
}

void EndOfInput(Conversion& run) {
  if (run.heldRow >= 0 && !run.halt.Halted()) CloseHeldGroup(run, run.pending.count);
}

void ReportHoldingsLeft(Conversion& run) {
  if (!run.holdings) return;
  const bool read = run.holdings->ForEachLeft([&](int32_t number, std::string_view record) {
    ReportHoldingsFileProblem(run, number, record, RecordProblem::kHoldingsLinkUnknown);
  });
  if (!read) run.holdingsReadFailed = true;
}

}  // namespace zeb
