// Holdings records that come in a file of their own, joined to their
// bibliographic records by the text of their 004, which is the text of the
// bibliographic record's 001.
//
// The holdings file is read once, before the bibliographic file, and only
// each holdings record's key (a hash of the 004's text) and where the
// record lies are kept in memory. A record whose bytes lie in the holdings
// file just as the run read them is read back from there; any other (one
// made from MARCXML, one whose line ends were read as others) is copied
// into a scratch file first. A bibliographic record then takes its holdings
// back, one positioned read each, in the order of the holdings file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zeb {

class TextFile;
namespace platform {
class NativeFile;
}

// The text of a record's control field with blanks at either end left
// off: its first 004 (`first`) or its last 001. None when it has no such
// field.
std::optional<std::string_view> ControlFieldText(std::string_view record, int16_t tag, bool first);

// The text a holdings record is joined by (its first 004), and that of a
// bibliographic record (its last 001): the fields the analysis decides by.
inline std::optional<std::string_view> HoldingsKey(std::string_view record) {
  return ControlFieldText(record, 4, true);
}
inline std::optional<std::string_view> BibliographicKey(std::string_view record) {
  return ControlFieldText(record, 1, false);
}

class HoldingsIndex {
 public:
  HoldingsIndex() = default;
  ~HoldingsIndex();
  HoldingsIndex(const HoldingsIndex&) = delete;
  HoldingsIndex& operator=(const HoldingsIndex&) = delete;

  // Keeps a holdings record whose key is `key`, number `number` in the
  // holdings file: as lying in that file at byte offset `inFile`, or, with
  // none, as a copy in the scratch file. False when it cannot be kept.
  bool Add(std::string_view record, std::string_view key, int32_t number, std::optional<uint64_t> inFile);
  // Every record is in: the copies are written out and the index sorted.
  // Records in the holdings file are read back from `source`, that file,
  // open until the index is done with. False when the copies could not all
  // be written.
  bool Finish(TextFile* source);

  // What a bibliographic record with key `key` takes: the holdings records
  // not taken yet whose 004 has that text, read back in the holdings file's
  // order and marked taken.
  struct Taken {
    std::vector<std::string> records;
    std::vector<int32_t> numbers;  // each one's number in the holdings file
    // None were left, but an earlier record with that key took some.
    bool takenBefore = false;
    bool readFailed = false;
  };
  Taken Take(std::string_view key);

  // Calls visit(number, record) for every record no bibliographic record
  // took, in the holdings file's order; false when one could not be read
  // back. Done once, at the end: it reorders the index.
  template <class Visit>
  bool ForEachLeft(Visit&& visit) {
    SortByNumber();
    std::string record;
    for (const Entry& entry : entries_) {
      if (entry.taken) continue;
      if (!ReadBack(entry, record)) return false;
      visit(static_cast<int32_t>(entry.number), std::string_view(record));
    }
    return true;
  }

  size_t size() const { return entries_.size(); }

 private:
  // 24 bytes a record: the vector's growth doubles that at most for a moment.
  struct Entry {
    uint64_t key;  // hash of the 004's text
    // In the holdings file (`inFile`) or in the scratch file.
    uint64_t offset : 40;
    uint64_t length : 17;
    uint64_t inFile : 1;
    uint64_t taken : 1;
    uint32_t number;  // in the holdings file
    // Of the record's bytes: a holdings file changed since it was read
    // does not give back other records unnoticed.
    uint32_t check;
  };
  static_assert(sizeof(Entry) == 24);
  static constexpr uint64_t kFarthest = (uint64_t{1} << 40) - 1;

  bool Flush();
  bool ReadBack(const Entry& entry, std::string& record) const;
  void SortByNumber();
  // The bucket of a key: its top bits. The entries sorted by key, those of
  // bucket b are those from starts_[b] up to starts_[b + 1], so a lookup
  // searches a few entries, not all of them (a search through all of them
  // missed the cache at every step).
  size_t Bucket(uint64_t key) const { return bucketBits_ == 0 ? 0 : static_cast<size_t>(key >> (64 - bucketBits_)); }

  TextFile* source_ = nullptr;
  platform::NativeFile* scratch_ = nullptr;  // made when a record needs it
  uint64_t written_ = 0;  // bytes of copies so far, buffered ones included
  std::string buffer_;    // copies not yet written
  bool writeFailed_ = false;
  std::vector<Entry> entries_;
  std::vector<uint32_t> starts_;
  unsigned bucketBits_ = 0;
};

}  // namespace zeb
