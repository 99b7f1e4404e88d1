// One conversion: its settings, and everything it owns while it runs.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "field_characters.h"
#include "state.h"
#include "store.h"
#include "textfile.h"
#include "zebconv_terms.h"

namespace zeb {

class ExtractionPlan;
class HoldingsIndex;

// What a run that converts characters keeps: the converters, where its
// reports stand, and its counts.
struct RunCharacters {
  explicit RunCharacters(OutputCharset output) : fields(output), logText(output) {}
  FieldCharacters fields;    // the fields written
  FieldCharacters logText;   // the record text that log lines show
  int32_t record = -1;  // the record number whose fields are being converted
  const char* unreadableLogged = nullptr;  // the field of that record last logged as unreadable
  bool lostLogged = false;                 // that record has been logged as losing characters
  int32_t unreadable = 0;  // characters that could not be read, written as U+FFFD
  int32_t lost = 0;        // characters not in the code page, written as '?'
  int32_t readAsUtf8 = 0;  // records marked MARC-8 whose text is UTF-8
};

// What settles a conversion before it reads a record (see SetupRun).
struct RunSettings {
  int16_t marcType = 0;  // the format row in force, key F applied
  FieldSelections fields;
  int16_t holdingsLink = 0;  // a HoldingsLink value: whether records with a 004 are holdings records
  int16_t intervening = 0;   // characters between records, skipped
  // Go on past a damaged record (its framing broken) instead of stopping:
  // asked for by the caller or by holdout.cfg's key R.
  bool recover = false;
  // The texts written into the holdings column: before a group's holdings
  // (followed by a blank), and instead of them when it has none. None where
  // holdout.cfg sets none; a run writes a set text as empty.
  std::optional<std::string> precedingText;
  std::optional<std::string> overrideText;
  // The characters the run writes from a record's text.
  OutputCharset charset = OutputCharset::kAsRead;
  // The caller's stop request (ConvertOptions.cancel); null for none.
  const volatile int32_t* cancel = nullptr;

  // Holdings records come after their bibliographic record.
  bool HoldingsFollow() const { return holdingsLink == static_cast<int16_t>(HoldingsLink::Follow); }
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

  // Halts the run once its caller has asked it to stop. Looked at between
  // records: another thread (or a signal handler) writes the request, so it
  // is read as an atomic value where the compiler can.
  void CheckCancel() {
    if (!settings.cancel) return;
#if defined(__GNUC__) || defined(__clang__)
    const int32_t asked = __atomic_load_n(settings.cancel, __ATOMIC_RELAXED);
#else
    const int32_t asked = *settings.cancel;
#endif
    if (asked != 0) halt.Cancel();
  }

  const RunSettings settings;
  TextFile* input = nullptr;
  TextFile* output = nullptr;
  TextFile* log = nullptr;  // none when the run keeps no log
  TextFile* holdingsInput = nullptr;  // the holdings file, when they come in one of their own
  int32_t recordsProcessed = 0;
  int32_t recordsOutput = 0;
  int32_t errors = 0;
  int32_t warnings = 0;
  int32_t damaged = 0;  // records skipped as damaged (see RunSettings::recover)
  int32_t breaksReported = -1;  // the last record reported with code 23
  // Where the record being handled lies in the input file as its bytes,
  // when its reader knows and the file's buffer does not hold it.
  std::optional<uint64_t> recordInFile;
  Halt halt;
  PendingTable pending;
  DataStore store;
  // What the settings select, worked out once for the run.
  const std::unique_ptr<ExtractionPlan> plan;
  // None when the run writes the records' characters as they stand.
  const std::unique_ptr<RunCharacters> characters;
  // The records come from XML: their text is Unicode, whatever the leader says.
  bool xmlInput = false;
  // With holdings that follow: the row of the bibliographic record held back
  // until its group is complete; -1 when none is.
  int16_t heldRow = -1;
  // Link number of the last bibliographic record read.
  std::optional<int32_t> lastBibLink;
  // A holdings record did not match the group it closed with, but did match
  // the bibliographic record read just before it: the file seems to be in
  // the other order, which the user is told at the end.
  bool seemsToFollow = false;

  // Holdings in a file of their own: its index (none for a run on one
  // file). While that file is read, its records go into the index
  // (`readingHoldings`); the bibliographic file's records then take theirs
  // back, and the run goes on as if each record's holdings stood beside it
  // in one file, numbered so: a record's number is its number in the
  // bibliographic file shifted by `numberShift`.
  HoldingsIndex* holdings = nullptr;
  bool readingHoldings = false;
  int32_t numberShift = 0;
  // The index could not be read back; the run stops.
  bool holdingsReadFailed = false;
  // The holdings file is a plain file, which can be read at any offset; a
  // pipe or a device can't, and its records are copied.
  bool holdingsReadAtOffsets = false;

 private:
  void BeforeBufferMoves() noexcept override { pending.Detach(halt); }
};

// Handles the record just put into pending row `row` (-1: no row was free,
// and the run has been halted): classifies it, and a bibliographic record
// closes its group (CloseGroup). With a holdings file, a record of that file
// goes into its index, and a bibliographic record first takes its holdings
// from there.
void HandleRecord(Conversion& run, int32_t recordNumber, int16_t row);

// The bibliographic record in row `bib` closes a group with the other rows
// before `end`: it is processed first, they in table order (so holdings that
// precede it and holdings that follow it give the same texts and reports),
// those that do not belong to it are reported, and all of them become one
// output line per ISSN; the rows from `end` on move down to the table's
// start. A bibliographic record that is rejected (and reported) goes alone,
// and the others wait for the next one.
void CloseGroup(Conversion& run, int16_t bib, int16_t end);

// The input has ended where it could be read to its end: with holdings that
// follow, the bibliographic record held back closes its group.
void EndOfInput(Conversion& run);

// With a holdings file, once the bibliographic file is read to its end:
// the holdings records no bibliographic record took are reported.
void ReportHoldingsLeft(Conversion& run);

}  // namespace zeb
