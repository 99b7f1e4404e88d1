// The record store of a run: records pending for the next bibliographic
// record, and the texts extracted for one bibliographic group.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zeb {

constexpr int kPendingRows = 500;
constexpr int kStoreTexts = 600;
constexpr int kStoreBuffers = 3;  // 1 ISSN, 2 title, 3 holdings
constexpr size_t kJoinLimit = 254;  // longest joined holdings text

// Why a run stopped before the end of its input.
enum class HaltCode : int16_t {
  kNone = 0,
  kStoreFull = 7,     // no pending row or store entry left
  kOutOfMemory = 10,
  kShortRecord = 13,  // the input ended inside a record
  kHoldingsFile = 21,  // the holdings file's records could not be kept or read back
  kCancelled = 22,     // the caller asked the run to stop
};

// The halt state of a run, and the halts that tell the user so. The
// messages are made at load, so that telling of a shortage needs no memory.
struct Halt {
  HaltCode code = HaltCode::kNone;
  bool fullNoticeGiven = false;  // the store-full notice is given once a run

  // Which room ran out, for the log: a store buffer (1 to 3), or 0 for the
  // pending rows.
  int fullBuffer = 0;

  bool Halted() const { return code != HaltCode::kNone; }
  // The message that told of the halt, without its CRs; empty for a record
  // cut short, which is reported as a record problem of its own.
  std::string Reason() const;
  // Halts for want of memory, with its message, unless already halted.
  // Never throws.
  void OutOfMemory() noexcept;
  // Buffer 1..3 is full: halts, with a notice the first time.
  void StoreFull(int buffer);
  // No pending row is left: halts with its message.
  void PendingFull() noexcept;
  // The caller asked the run to stop: halts with its message, unless
  // already halted.
  void Cancel();
};

enum class RecordKind : int16_t { kOther = 0, kBibliographic = 1 };

struct PendingRecord {
  int32_t recordNumber = 0;
  // The record from its first length digit, exactly L characters: the row's
  // own copy in `owned`, or characters still in the input file's buffer
  // (see AddInPlace).
  std::string_view text;
  std::string owned;
  int32_t linkNumber = 0;
  RecordKind kind = RecordKind::kOther;  // holdings or unknown unless bibliographic
  // Link number of the last bibliographic record read before this one, if
  // any: a holdings record that carries it probably follows its own.
  std::optional<int32_t> precedingBibLink;
};

// The records waiting for the next bibliographic record.
struct PendingTable {
  PendingRecord rows[kPendingRows];
  int16_t count = 0;

  // Puts a record read into its own text into the next row and answers its
  // index: the text goes into the row, and the caller gets in its place the
  // row's former buffer, empty, to read the next record into. So records
  // are not allocated anew once the rows in use have buffers large enough.
  // When all rows are taken the text is emptied, the run halts and the
  // answer is -1.
  int16_t AddSwapping(std::string& recordText, Halt& halt);

  // The same for a record left where the input file's buffer holds it: the
  // row refers to it there, with no copy made, until Detach.
  int16_t AddInPlace(std::string_view recordText, Halt& halt);

  // Gives every waiting row that refers to the input file's buffer its own
  // copy, as must be done before the buffer's characters move. When there is
  // no memory for a copy the run halts for want of it and the row keeps no
  // text: the reader that calls this cannot be left halfway.
  void Detach(Halt& halt) noexcept;

  // Empties the row's text and clears the row; the caller adjusts the count.
  // The text keeps a buffer of a usual record's size for the next record
  // the row takes, a larger one is freed.
  void Release(int16_t row);

  // Clears every row, frees all their buffers, and sets the count to 0.
  void Clear();

  // Removes rows [first, last), which must have been released: the rows
  // after them move down in their order, each keeping its text.
  void RemoveRows(int16_t first, int16_t last);

  // Moves the row to the end of the table; the rows after it move up one,
  // each keeping its text.
  void MoveToEnd(int16_t row);
};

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
  // Room for `more` characters after the text; false, with the run halted
  // for want of memory, when it cannot be had. The room at least doubles,
  // so a buffer is copied only a few times however it grows.
  bool MakeRoom(size_t more, Halt& halt);
};

// The texts extracted for one bibliographic group, in buffers 1 to 3.
struct DataStore {
  StoreBuffer buffers[kStoreBuffers];

  // Empties the three buffers. They keep the room of a usual group for the
  // next one; a freak group's larger room is freed.
  void Clear();
  // Empties the three buffers and frees all their room (at the end of a run).
  void ReleaseAll();

  // Number of texts in buffer 1..3, and text i (0-based) of it; valid until
  // the buffer next changes.
  int16_t Count(int buffer) const;
  std::string_view Entry(int buffer, int index) const;
  // All texts of buffer 1..3 one after another, as the output line carries
  // them (empty for another number).
  std::string_view Joined(int buffer) const;
};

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
  PieceWriter(DataStore& store, Halt& halt)
      : halt_(halt), halted_(halt.Halted()), b_(store.buffers[kBuffer - 1]) {
    Load();
  }
  ~PieceWriter() { Save(); }
  PieceWriter(const PieceWriter&) = delete;
  PieceWriter& operator=(const PieceWriter&) = delete;

  void Add(std::string_view value, std::string_view separator) {
    if (halted_) return;
    const size_t n = value.size() + separator.size();
    const bool joins = kBuffer == 3 && count_ > 0 && size_ - lastStart_ + n <= kJoinLimit;
    if (!joins && count_ >= kStoreTexts) {
      Save();
      halted_ = true;
      halt_.StoreFull(kBuffer);
      return;
    }
    if (capacity_ - size_ < n + 1) {
      Save();
      if (!b_.MakeRoom(n + 1, halt_)) {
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

  Halt& halt_;
  bool halted_;
  StoreBuffer& b_;
  char* chars_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
  int count_ = 0;
  size_t lastStart_ = 0;
};

// One text given as its value and separator, stored as PieceWriter does;
// nothing for a buffer number outside 1 to 3.
inline void StorePiece(DataStore& store, Halt& halt, std::string_view value, std::string_view separator,
                       int buffer) {
  switch (buffer) {
    case 1:
      PieceWriter<1>(store, halt).Add(value, separator);
      break;
    case 2:
      PieceWriter<2>(store, halt).Add(value, separator);
      break;
    case 3:
      PieceWriter<3>(store, halt).Add(value, separator);
      break;
    default:
      break;
  }
}

}  // namespace zeb
