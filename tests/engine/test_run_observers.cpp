// What a run tells the caller as it goes, beside its messages: how far it
// has read its input, and each record problem with the record's 001, title,
// code and place in its file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "convert_harness.h"
#include "file_bytes.h"
#include "fixtures.h"
#include "record_builder.h"
#include "zebconv_terms.h"

namespace zeb::test {
namespace {

struct Progress {
  uint64_t read;
  uint64_t size;
  int32_t records;
};

struct Problem {
  int32_t number;
  std::string controlNumber;
  std::string title;
  int32_t code;
  uint64_t offset;
  bool inHoldingsFile;
};

struct Told {
  std::vector<Progress> progress;
  std::vector<Problem> problems;
};

void TellProgress(uint64_t read, uint64_t size, int32_t records, intptr_t told) {
  reinterpret_cast<Told*>(told)->progress.push_back({read, size, records});
}

void TellProblem(int32_t number, const char* controlNumber, const char* title, int32_t code, uint64_t offset,
                 int32_t inHoldingsFile, intptr_t told) {
  reinterpret_cast<Told*>(told)->problems.push_back(
      {number, controlNumber, title, code, offset, inHoldingsFile != 0});
}

// Converts `input` (written to in.mrc) as USMARC with a log, the two
// observers told into `told`.
void Convert(ConvertHarness& h, const std::string& input, Told& told, uint32_t flags = 0,
             uint32_t charset = ZEB_CHARSET_AS_READ) {
  const std::string in = h.Path("in.mrc"), out = h.Path("out.txt"), log = h.Path("run.log");
  WriteBytes(in, input);
  ConvertOptions options = ConvertRequest(1, in.c_str(), out.c_str(), log.c_str(), "0", flags, charset);
  options.readProgress = &TellProgress;
  options.readProgressValue = reinterpret_cast<intptr_t>(&told);
  options.recordProblem = &TellProblem;
  options.recordProblemValue = reinterpret_cast<intptr_t>(&told);
  h.messages.clear();
  h.engine.ConvertEx(&options);
}

// The record problems the log reports, as (number, code), in its order.
std::vector<std::pair<int32_t, int32_t>> LoggedProblems(const std::string& log) {
  std::vector<std::pair<int32_t, int32_t>> found;
  static const std::regex line(R"((?:^|\n)Record (\d+) (?:invalid : error|: warning) (\d+))");
  for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
    found.emplace_back(std::stoi((*it)[1]), std::stoi((*it)[2]));
  return found;
}

// The text of the first field `tag` of the ISO 2709 record at `offset` in
// `file`, read by its own leader and directory; none when it has none.
std::optional<std::string> FieldAt(const std::string& file, uint64_t offset, std::string_view tag) {
  if (offset + 24 > file.size()) return std::nullopt;
  const std::string_view record = std::string_view(file).substr(offset, std::stoul(file.substr(offset, 5)));
  const auto number = [](std::string_view digits) -> std::optional<size_t> {
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    return std::stoul(std::string(digits));
  };
  const std::optional<size_t> base = number(record.substr(12, 5));
  if (!base || *base > record.size()) return std::nullopt;
  for (size_t at = 24; at + 12 <= *base && record[at] != '\x1e'; at += 12) {
    if (record.substr(at, 3) != tag) continue;
    const std::optional<size_t> length = number(record.substr(at + 3, 4));
    const std::optional<size_t> start = number(record.substr(at + 7, 5));
    // An entry that does not lie within the record names no field.
    if (!length || !start || *base + *start + *length > record.size()) continue;
    std::string_view value = record.substr(*base + *start, *length);
    return std::string(value.substr(0, value.find('\x1e')));
  }
  return std::nullopt;
}

std::string Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(' ') + 1 - first));
}

// The $a of a data field's text, as it stands.
std::string SubfieldA(const std::string& field) {
  const size_t code = field.find("\x1f" "a");
  if (code == std::string::npos) return {};
  const std::string value = field.substr(code + 2);
  return Trimmed(value.substr(0, value.find('\x1f')));
}

TEST(ReadProgress, GrowsToTheWholeInputAtMostTenTimesASecond) {
  ConvertHarness h;
  std::string input;
  for (int i = 0; i < 3000; ++i)
    input += BuildRecord({Control("001", std::to_string(i)), Data("022", ' ', ' ', {{'a', "0028-0836"}}),
                          Data("245", '0', '0', {{'a', "Nature"}})});
  Told told;
  const auto start = std::chrono::steady_clock::now();
  Convert(h, input, told);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_FALSE(told.progress.empty());
  // The last word is the whole file and every record; none says less than the one before.
  EXPECT_EQ(told.progress.back().read, input.size());
  EXPECT_EQ(told.progress.back().size, input.size());
  EXPECT_EQ(told.progress.back().records, 3000);
  for (size_t i = 1; i < told.progress.size(); ++i) {
    EXPECT_LE(told.progress[i - 1].read, told.progress[i].read);
    EXPECT_LE(told.progress[i - 1].records, told.progress[i].records);
  }
  EXPECT_LE(told.progress.size(), static_cast<size_t>(seconds * 10) + 2);
  // The messages are what they are without an observer.
  EXPECT_EQ(h.messages.back(), "Errors 0 Warnings 0\r\n");
}

// Real exports with many problems: one problem told per problem logged,
// each with the 001, title and code of the record found at its offset.
TEST(RecordProblems, EachLoggedProblemIsToldWithTheRecordAtItsOffset) {
  const struct {
    const char* fixture;
    uint32_t flags;
  } cases[] = {
      {"convert/mrrc-testbed__bibliographic_sample.mrc", 0},
      {"broken/pymarc__bad_records.mrc", ZEB_CONVERT_RECOVER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    ConvertHarness h;
    const std::string input = Fixture(c.fixture);
    Told told;
    Convert(h, input, told, c.flags);
    const auto logged = LoggedProblems(h.Log());
    ASSERT_FALSE(logged.empty());
    ASSERT_EQ(told.problems.size(), logged.size());
    for (size_t i = 0; i < logged.size(); ++i) {
      const Problem& p = told.problems[i];
      SCOPED_TRACE(::testing::Message() << "record " << p.number << " code " << p.code << " at " << p.offset);
      EXPECT_EQ(p.number, logged[i].first);
      EXPECT_EQ(p.code, logged[i].second);
      EXPECT_FALSE(p.inHoldingsFile);
      ASSERT_LT(p.offset, input.size());
      if (p.code == 14) continue;  // damaged: its framing cannot be read
      EXPECT_EQ(p.controlNumber, Trimmed(FieldAt(input, p.offset, "001").value_or("")));
      EXPECT_EQ(p.title, SubfieldA(FieldAt(input, p.offset, "245").value_or("")));
    }
  }
}

}  // namespace
}  // namespace zeb::test
