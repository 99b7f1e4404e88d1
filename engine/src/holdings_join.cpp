#include "holdings_join.h"

#include <algorithm>
#include <cstring>

#include "ascii.h"
#include "iso2709.h"
#include "platform/platform.h"
#include "record.h"
#include "textfile.h"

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

// Of a record's bytes, 32 at a time in four sums and a sum of those:
// cheap beside reading the bytes, and enough to tell a record from the one
// that was there when it was indexed.
uint32_t Fingerprint(std::string_view bytes) {
  if (bytes.empty()) return 0;  // no characters to copy, from nowhere
  constexpr size_t kBlock = 32;
  uint64_t a = bytes.size(), b = 0, c = 0, d = 0, sums = 0;
  const auto add = [&](const char* block) {
    uint64_t words[4];
    std::memcpy(words, block, kBlock);
    a += words[0];
    b += words[1];
    c += words[2];
    d += words[3];
    sums += a;
  };
  const char* at = bytes.data();
  for (const char* end = at + (bytes.size() & ~(kBlock - 1)); at != end; at += kBlock) add(at);
  char last[kBlock] = {};
  std::memcpy(last, at, bytes.size() % kBlock);
  add(last);
  const uint64_t mixed =
      ((a ^ (b * 0x9E3779B97F4A7C15ULL)) + (c ^ (d * 0xC2B2AE3D27D4EB4FULL)) + sums) * 0xC2B2AE3D27D4EB4FULL;
  return static_cast<uint32_t>(mixed >> 32);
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

bool HoldingsIndex::Flush() {
  if (!buffer_.empty() && !platform::WriteNative(scratch_, buffer_.data(), buffer_.size())) writeFailed_ = true;
  buffer_.clear();
  return !writeFailed_;
}

bool HoldingsIndex::Add(std::string_view record, std::string_view key, int32_t number,
                        std::optional<uint64_t> inFile) {
  if (record.size() > kLongestRecord) return false;
  Entry entry{KeyHash(key), 0, record.size(), inFile.has_value(), 0, static_cast<uint32_t>(number),
              Fingerprint(record)};
  if (inFile) {
    // Past what the index can say (a terabyte): not kept, rather than kept wrong.
    if (*inFile > kFarthest) return false;
    entry.offset = *inFile;
    entries_.push_back(entry);
    return true;
  }
  if (!scratch_) {
    scratch_ = platform::OpenScratchFile();
    if (!scratch_) return false;
    buffer_.reserve(kScratchBuffer);
  }
  if (written_ > kFarthest) return false;
  if (buffer_.size() + record.size() > kScratchBuffer && !Flush()) return false;
  if (record.size() > kScratchBuffer) {
    if (!platform::WriteNative(scratch_, record.data(), record.size())) writeFailed_ = true;
  } else {
    buffer_.append(record);
  }
  entry.offset = written_;
  entries_.push_back(entry);
  written_ += record.size();
  return !writeFailed_;
}

bool HoldingsIndex::Finish(TextFile* source) {
  source_ = source;
  if (scratch_ && !Flush()) return false;
  buffer_ = std::string();
  std::sort(entries_.begin(), entries_.end(),
            [](const Entry& a, const Entry& b) { return a.key != b.key ? a.key < b.key : a.number < b.number; });
  // About two entries a bucket: at most four bytes a record.
  bucketBits_ = 0;
  while (bucketBits_ < 32 && (size_t{1} << bucketBits_) < entries_.size() / 2) ++bucketBits_;
  starts_.assign((size_t{1} << bucketBits_) + 1, 0);
  for (const Entry& entry : entries_) ++starts_[Bucket(entry.key) + 1];
  for (size_t b = 1; b < starts_.size(); ++b) starts_[b] += starts_[b - 1];
  return true;
}

bool HoldingsIndex::ReadBack(const Entry& entry, std::string& record) const {
  record.resize(entry.length);
  const bool read = entry.inFile ? ReadFileAt(source_, entry.offset, record.data(), record.size()) == 1
                                 : platform::ReadNativeAt(scratch_, entry.offset, record.data(), record.size());
  return read && Fingerprint(record) == entry.check;
}

HoldingsIndex::Taken HoldingsIndex::Take(std::string_view key) {
  Taken taken;
  const uint64_t hash = KeyHash(key);
  const size_t bucket = Bucket(hash);
  if (bucket + 1 >= starts_.size()) return taken;
  const auto end = entries_.begin() + starts_[bucket + 1];
  auto at = std::lower_bound(entries_.begin() + starts_[bucket], end, hash,
                             [](const Entry& e, uint64_t h) { return e.key < h; });
  bool takenBefore = false;
  for (; at != end && at->key == hash; ++at) {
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
  starts_ = std::vector<uint32_t>();
  std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.number < b.number; });
}

}  // namespace zeb
