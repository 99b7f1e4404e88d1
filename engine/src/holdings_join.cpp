#include "holdings_join.h"

#include <algorithm>

#include "ascii.h"
#include "iso2709.h"
#include "platform/platform.h"
#include "record.h"

namespace zeb {

namespace {

// Copies are written in pieces of this size.
constexpr size_t kScratchBuffer = size_t{1} << 16;

// FNV-1a: the index keeps this instead of the text; two texts with one hash
// are told apart when the record is read back.
uint64_t KeyHash(std::string_view text) {
  uint64_t hash = 14695981039346656037ULL;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<std::string_view> ControlFieldText(std::string_view record, int16_t tag, bool first) {
  std::optional<std::string_view> found;
  WalkDirectory(
      record, [&](int16_t t) { return t == tag; },
      [&](const FieldEntry& field, bool) {
        std::string_view text = record.substr(field.data, static_cast<size_t>(field.length));
        // A control field's data ends at its terminator.
        text = text.substr(0, text.find(kFieldTerminator));
        found = TrimBlanks(text);
        return !first;
      });
  return found;
}

HoldingsIndex::~HoldingsIndex() {
  if (scratch_) platform::CloseNative(scratch_);
}

bool HoldingsIndex::Open() {
  scratch_ = platform::OpenScratchFile();
  buffer_.reserve(kScratchBuffer);
  return scratch_ != nullptr;
}

bool HoldingsIndex::Flush() {
  if (!buffer_.empty() && !platform::WriteNative(scratch_, buffer_.data(), buffer_.size())) writeFailed_ = true;
  buffer_.clear();
  return !writeFailed_;
}

bool HoldingsIndex::Add(std::string_view record, std::string_view key, int32_t number) {
  if (record.size() > kLongestRecord) return false;
  if (buffer_.size() + record.size() > kScratchBuffer && !Flush()) return false;
  if (record.size() > kScratchBuffer) {
    if (!platform::WriteNative(scratch_, record.data(), record.size())) writeFailed_ = true;
  } else {
    buffer_.append(record);
  }
  entries_.push_back(Entry{KeyHash(key), written_, static_cast<uint32_t>(record.size()), 0,
                           static_cast<uint32_t>(number)});
  written_ += record.size();
  return !writeFailed_;
}

bool HoldingsIndex::Finish() {
  if (!Flush()) return false;
  buffer_ = std::string();
  std::sort(entries_.begin(), entries_.end(),
            [](const Entry& a, const Entry& b) { return a.key != b.key ? a.key < b.key : a.number < b.number; });
  return true;
}

bool HoldingsIndex::ReadBack(const Entry& entry, std::string& record) const {
  record.resize(entry.length);
  return platform::ReadNativeAt(scratch_, entry.offset, record.data(), record.size());
}

HoldingsIndex::Taken HoldingsIndex::Take(std::string_view key) {
  Taken taken;
  const uint64_t hash = KeyHash(key);
  auto at = std::lower_bound(entries_.begin(), entries_.end(), hash,
                             [](const Entry& e, uint64_t h) { return e.key < h; });
  bool takenBefore = false;
  for (; at != entries_.end() && at->key == hash; ++at) {
    std::string record;
    if (!ReadBack(*at, record)) {
      taken.readFailed = true;
      return taken;
    }
    // Another text with the same hash: not this record's.
    if (HoldingsKey(record) != key) continue;
    if (at->taken) {
      takenBefore = true;
      continue;
    }
    at->taken = 1;
    taken.records.push_back(std::move(record));
    taken.numbers.push_back(static_cast<int32_t>(at->number));
  }
  taken.takenBefore = takenBefore && taken.records.empty();
  return taken;
}

void HoldingsIndex::SortByNumber() {
  std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.number < b.number; });
}

}  // namespace zeb
