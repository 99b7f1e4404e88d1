// The record problems of a run as a list: what each code means in words
// (one table, which the help and the manual repeat word for word), and the
// list as comma-separated text. Shared by ZEB's problem list and
// zebrinet's --problems.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zeb::rules {

// One code the engine writes. Codes up to 20 are errors, above 20 warnings.
struct ProblemCode {
  int code;
  const char* meaning;  // what happened to the record
  // What happened instead when the record has no 001: it was not taken as
  // a bibliographic record and waited like a holdings record. Null where
  // the meaning above holds for such a record too.
  const char* withoutControlNumber;
};

// Every code the engine writes, in the order of their numbers. A new code
// is a new row here; the help's and the manual's tables follow it.
std::span<const ProblemCode> ProblemCodes();

inline bool IsErrorCode(int code) { return code <= 20; }

// The words for one problem: the code's meaning, or its meaning for a
// record without a 001 where that differs; "unknown code n" for a code
// this table lacks.
std::string ProblemMeaning(int code, bool hasControlNumber);

// The offset of a problem whose record's place in its file is not known.
inline constexpr uint64_t kUnknownProblemOffset = UINT64_MAX;

// One record problem as the engine tells it, its texts as UTF-8.
struct ProblemRow {
  int32_t record = 0;
  std::string controlNumber;
  std::string title;
  int code = 0;
  uint64_t offset = 0;  // kUnknownProblemOffset: not known
  bool inHoldingsFile = false;
};

// A row from the engine's callback: texts taken as UTF-8 when they are,
// byte for byte as Latin-1 otherwise (the run's characters may be neither).
ProblemRow ProblemFromEngine(int32_t record, const char* controlNumber, const char* title, int32_t code,
                             uint64_t offset, int32_t inHoldingsFile);

// The columns of the list, in order.
inline constexpr const char* kProblemColumns[] = {"record", "001", "title", "code", "meaning", "offset"};

// The text of column `column` of `row` as the list shows it: the record's
// number (prefixed "holdings file " for a record of the holdings file),
// the code, and the offset (empty when unknown) as decimal numbers.
std::string ProblemCell(const ProblemRow& row, size_t column);

// The rows as CSV (RFC 4180): a header row of the column names, then one
// line per row, each line ended by CR LF; a field holding a comma, a quote,
// CR or LF is quoted, its quotes doubled. UTF-8 throughout.
std::string ProblemsCsv(const std::vector<ProblemRow>& rows);

}  // namespace zeb::rules
