// The engine's one message channel, and the record problem reports of a run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zebconv.h"
#include "zebconv_terms.h"

namespace zeb {

// printf-style composition into a text of whatever length it needs.
std::string Compose(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Hands the text, unchanged, to the registered callback, or to standard
// output when none is registered. The text is never used as a format.
void EmitMessage(const std::string& text);

// Registers the receiver of all later messages; answers the callback.
intptr_t RegisterCallback(intptr_t userValue, ProgressCallback callback);

class Conversion;

// Emits a message and writes the same text to the run's log, if it has one.
void EmitAndLog(Conversion& run, const std::string& text);

// What is wrong with a record; codes up to 20 are errors, above 20 warnings.
enum class RecordProblem : int16_t {
  kNoBibliographic = 1,  // holdings still pending at the end of the input
  kLinkMismatch = 6,     // holdings whose link number is not the group's
  kNoIssnNoTitle = 8,    // rejected
  kBadIssn = 11,         // an ISSN that does not normalise, used as it is
  kShortRecord = 13,     // the input ended inside the record
  kDamaged = 14,         // framing broken (length, terminator): skipped, when the run goes on past such records
  kNotExchangeRecord = 17,  // an XML record that no ISO 2709 record can hold; skipped
  // With a holdings file of its own (numbers of that file's records are
  // those in it): a record there without a 004, one whose 004 names no
  // record of the bibliographic file, and a holdings record found in the
  // bibliographic file. Each is left out of the output.
  kHoldingsWithoutLink = 15,
  kHoldingsLinkUnknown = 16,
  kHoldingsAmongBibliographic = 18,
  // A directory entry whose field does not lie within the record (or whose
  // numbers are not digits): the field is passed over, the rest converts.
  kFieldOutside = 19,
  kTitleOnly = 22,
  // A tab, LF or CR in a value written, each as one space, so that the
  // output's columns and rows stay whole.
  kBreaksAsSpaces = 23,
  kIssnOnly = 29,
  // A bibliographic record whose 001 an earlier one has: the holdings of
  // the holdings file went to that one.
  kControlNumberShared = 31,
};

constexpr bool IsError(RecordProblem code) { return static_cast<int16_t>(code) <= 20; }

// Counts a record problem in the run and writes it to the run's log, if it
// has one: the report line, at most the first 80 characters of the record
// text, then an empty line.
void ReportRecordProblem(Conversion& run, int32_t recordNumber, std::string_view recordText, RecordProblem code);
// The same for a record of the holdings file, which the report line names.
void ReportHoldingsFileProblem(Conversion& run, int32_t recordNumber, std::string_view recordText,
                               RecordProblem code);

// Reports a damaged record that the run skipped, as an error: as above, with
// the byte offset in the input file where the record starts and the bytes
// it takes there, and counts it among the run's damaged records.
void ReportDamagedRecord(Conversion& run, int32_t recordNumber, uint64_t offset, uint64_t bytes,
                         std::string_view recordText);

// Logs a record, at byte `offset` of the input file, whose lengths counted
// UTF-8 characters and now count bytes, as the line above does (the record
// text being the repaired record's); it is no error or warning, and goes
// on to be converted.
void ReportRepairedRecord(Conversion& run, int32_t recordNumber, uint64_t offset, std::string_view recordText);

// The log lines of a run that converts characters, each followed by an
// empty line; none is counted as an error or warning:
// - a field in which characters could not be read (now U+FFFD);
void LogUnreadable(Conversion& run, int32_t recordNumber, int16_t tag);
// - a record that lost characters the code page lacks (now '?');
void LogCharactersLost(Conversion& run, int32_t recordNumber);
// - the first record marked MARC-8 whose text is UTF-8, and so read.
void LogReadAsUtf8(Conversion& run, int32_t recordNumber);

}  // namespace zeb
