// One conversion: its settings, and everything it owns while it runs.
#pragma once

#include <cstdint>
#include <memory>

#include "state.h"
#include "store.h"
#include "textfile.h"

namespace zeb {

class ExtractionPlan;

// What settles a conversion before it reads a record (see SetupRun).
struct RunSettings {
  int16_t marcType = 0;  // the format row in force, key F applied
  FieldSelections fields;
  int16_t holdingsLink = 0;  // records with a 004 are holdings records
  int16_t intervening = 0;   // characters between records, skipped
};

// A conversion run: its files, pending records, data store, extraction
// plan, counters and halt state. Made from the run's settings, which do not
// change while it lives; it is handed down to every step of the run.
class Conversion final : private BufferWatcher {
 public:
  explicit Conversion(RunSettings runSettings);
  ~Conversion() override;
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;

  // Reads records where the input file's buffer holds them: before its
  // characters move, the records still waiting get copies of their own.
  void WatchInput() { WatchBuffer(input, this); }

  const RunSettings settings;
  TextFile* input = nullptr;
  TextFile* output = nullptr;
  TextFile* log = nullptr;  // none when the run keeps no log
  int32_t recordsProcessed = 0;
  int32_t recordsOutput = 0;
  int32_t errors = 0;
  int32_t warnings = 0;
  Halt halt;
  PendingTable pending;
  DataStore store;
  // What the settings select, worked out once for the run.
  const std::unique_ptr<ExtractionPlan> plan;

 private:
  void BeforeBufferMoves() noexcept override { pending.Detach(halt); }
};

// Handles the record just put into pending row `row` (-1: no row was free,
// and the run has been halted): classifies it, and a bibliographic record
// closes its group (CloseGroup).
void HandleRecord(Conversion& run, int32_t recordNumber, int16_t row);

// A bibliographic record in `row` closes a group: it and the records pending
// before it become output lines, those that do not belong to it are
// reported, and the table starts afresh. Answers 0, or the error code that
// rejected the bibliographic record; then what was pending before it waits
// for the next one.
int16_t CloseGroup(Conversion& run, int16_t row);

}  // namespace zeb
