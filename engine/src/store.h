// The record store of a run: records pending for the next bibliographic
// record, and the texts extracted for one bibliographic group.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "state.h"

namespace zeb {

constexpr int kPendingRows = 500;
constexpr int kStoreTexts = 600;
constexpr int kStoreBuffers = 3;  // 1 ISSN, 2 title, 3 holdings
constexpr size_t kJoinLimit = 254;  // longest joined holdings text

struct PendingRecord {
  int32_t recordNumber = 0;
  // The record from its first length digit, exactly L characters: the row's
  // own copy in `owned`, or characters still in the input file's buffer
  // (see AddPendingInPlace).
  std::string_view text;
  std::string owned;
  int32_t linkNumber = 0;
  int32_t bodyLength = 0;
  int16_t kind = 0;  // 1 bibliographic; 0 holdings or unknown
};

struct PendingTable {
  PendingRecord rows[kPendingRows];
  int16_t count = 0;
};

// Inline: the analysis and the extraction reach it for every record.
inline PendingTable& pendingTable() {
  static PendingTable table;
  return table;
}

// Puts the record into the next row and answers its index. When all rows are
// taken the record is discarded, the run halts (HaltCode 7) with a message,
// and the answer is -1.
int16_t AddPending(std::string recordText);

// The same for a run that reads record after record into one text: the text
// goes into the row, and the caller gets in its place the row's former
// buffer, empty, to read the next record into. So records are not allocated
// anew once the rows in use have buffers large enough. When no row is free
// the text is emptied.
int16_t AddPendingSwapping(std::string& recordText);

// The same for a record left where the input file's buffer holds it: the
// row refers to it there, with no copy made, until DetachPending. Nothing
// else is kept.
int16_t AddPendingInPlace(std::string_view recordText);

// Gives every waiting row that refers to the input file's buffer its own
// copy, as must be done before the buffer's characters move. When there is
// no memory for a copy the run halts for want of it (HaltCode 10) and the
// row keeps no text. Never throws.
void DetachPending();

// Empties the row's text and clears the row; the caller adjusts the count.
// The text keeps a buffer of a usual record's size for the next record the
// row takes, a larger one is freed. A row outside the table is ignored.
void ReleasePending(int16_t row);

// Clears every row, frees all their buffers, and sets the count to 0.
void ClearPendingTable();

// Takes the text into buffer 1..3 (joining holdings pieces), or discards it
// when the run has halted, the buffer is full or there is no such buffer.
void StoreText(std::string text, int buffer);

// Copies a text into the store. Most texts are short: those up to 32
// characters are copied in a few overlapping words, reading and writing only
// their own characters.
template <size_t W>
inline void CopyWords(char* to, const char* from, size_t n) {  // W <= n <= 2 * W
  char head[W];
  char tail[W];
  std::memcpy(head, from, W);
  std::memcpy(tail, from + n - W, W);
  std::memcpy(to, head, W);
  std::memcpy(to + n - W, tail, W);
}
inline void CopyInto(char* to, std::string_view text) {
  const char* from = text.data();
  const size_t n = text.size();
  if (n >= 16 && n <= 32) {
    CopyWords<16>(to, from, n);
  } else if (n >= 8 && n < 16) {
    CopyWords<8>(to, from, n);
  } else if (n >= 4 && n < 8) {
    CopyWords<4>(to, from, n);
  } else if (n > 32) {
    std::memcpy(to, from, n);
  } else {
    for (size_t i = 0; i < n; ++i) to[i] = from[i];
  }
}
// A separator of one or two characters is written as two, the first and the
// last, into room kept for one more than the texts take.
inline void CopySeparatorInto(char* to, std::string_view text) {
  const size_t n = text.size();
  if (n == 1 || n == 2) {
    to[0] = text[0];
    to[1] = text[n - 1];
  } else {
    CopyInto(to, text);
  }
}

// The texts of a buffer lie one after another in one block of characters,
// text i from starts[i] to the next start (the last to the end): an output
// line takes them all at once, and storing a text is a copy, not an
// allocation.
struct StoreBuffer {
  std::unique_ptr<char[]> chars;
  size_t size = 0;
  size_t capacity = 0;
  uint32_t starts[kStoreTexts] = {};
  int16_t count = 0;

  std::string_view All() const { return {chars.get(), size}; }
  std::string_view Text(int i) const {
    const size_t end = i + 1 < count ? starts[i + 1] : size;
    return All().substr(starts[i], end - starts[i]);
  }
  void Free() {
    chars.reset();
    size = capacity = 0;
    count = 0;
  }
};

extern StoreBuffer storeBuffers[kStoreBuffers];

// The buffer is full: the run halts (HaltCode 7), with a notice the first time.
void HaltStoreFull(int buffer);
// Room for `more` characters after the buffer's text; false, with the run
// halted for want of memory, when it cannot be had. The room at least
// doubles, so a buffer is copied only a few times however it grows.
bool MakeStoreRoom(StoreBuffer& b, size_t more);

// Stores texts, each given as its value and separator, into buffer kBuffer
// (1 to 3) one after another, copied straight in:
// no text of its own is made on the way. Consecutive holdings texts (buffer
// 3) share one entry while it stays short. Room is had before anything is
// written, so a text is stored whole or not at all; after a halt nothing more
// is stored. The buffer's state is kept at hand between texts (a write
// through a character pointer would otherwise make the compiler fetch it
// again for each) and goes back to the buffer when the writer goes: nothing
// else may store into the buffer while it lives. Inline: it runs for every
// text taken.
template <int kBuffer>
class PieceWriter {
  static_assert(kBuffer >= 1 && kBuffer <= kStoreBuffers);

 public:
  PieceWriter() : halted_(run().haltCode != 0) { Load(); }
  ~PieceWriter() { Save(); }
  PieceWriter(const PieceWriter&) = delete;
  PieceWriter& operator=(const PieceWriter&) = delete;

  void Add(std::string_view value, std::string_view separator) {
    if (halted_) return;
    const size_t n = value.size() + separator.size();
    const bool joins = kBuffer == 3 && count_ > 0 && size_ - lastStart_ + n <= kJoinLimit;
    if (!joins && count_ >= kStoreTexts) {
      Save();
      HaltStoreFull(kBuffer);
      halted_ = true;
      return;
    }
    if (capacity_ - size_ < n + 1) {
      Save();
      if (!MakeStoreRoom(b_, n + 1)) {
        halted_ = true;
        return;
      }
      Load();
    }
    if (!joins) {
      b_.starts[count_++] = static_cast<uint32_t>(size_);
      lastStart_ = size_;
    }
    char* const to = chars_ + size_;
    CopyInto(to, value);
    CopySeparatorInto(to + value.size(), separator);
    size_ += n;
  }

 private:
  void Load() {
    chars_ = b_.chars.get();
    size_ = b_.size;
    capacity_ = b_.capacity;
    count_ = b_.count;
    lastStart_ = count_ > 0 ? b_.starts[count_ - 1] : 0;
  }
  void Save() {
    if (halted_) return;
    b_.size = size_;
    b_.count = static_cast<int16_t>(count_);
  }

  bool halted_;
  StoreBuffer& b_ = storeBuffers[kBuffer - 1];
  char* chars_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
  int count_ = 0;
  size_t lastStart_ = 0;
};

// One text given as its value and separator, stored as PieceWriter does;
// nothing for a buffer number outside 1 to 3.
inline void StorePiece(std::string_view value, std::string_view separator, int buffer) {
  switch (buffer) {
    case 1:
      PieceWriter<1>().Add(value, separator);
      break;
    case 2:
      PieceWriter<2>().Add(value, separator);
      break;
    case 3:
      PieceWriter<3>().Add(value, separator);
      break;
    default:
      break;
  }
}

// Empties the three buffers. They keep the room of a usual group for the
// next one; a freak group's larger room is freed.
void ClearDataStore();

// Empties the three buffers and frees all their room (at the end of a run).
void ReleaseDataStore();

// Number of texts in buffer 1..3, and text i (0-based) of it; valid until
// the buffer next changes.
int16_t StoreCount(int buffer);
std::string_view StoreEntry(int buffer, int index);
// All texts of buffer 1..3 one after another, as the output line carries
// them (empty for another number).
std::string_view StoreJoined(int buffer);

// Halts the run for want of memory (HaltCode 10) with its message. Never throws.
void HaltOutOfMemory();

}  // namespace zeb
