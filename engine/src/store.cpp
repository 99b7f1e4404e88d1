#include "store.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "messages.h"
#include "state.h"

namespace zeb {

namespace {

// A buffer that grew past this (a freak group) gives its room back once
// emptied; smaller ones keep theirs for the next group, so steady runs
// allocate nothing here.
constexpr size_t kKeptCapacity = 65536;

// Record buffers up to this size stay with their pending rows (in a steady
// run only the few rows of one group are used).
constexpr size_t kKeptRecordCapacity = 16384;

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
  size_t LastSize() const { return size - starts[count - 1]; }
  // Most texts are short: those up to 32 characters are copied in a few
  // overlapping words, reading and writing only their own characters.
  void Append(std::string_view text) {
    char* to = chars.get() + size;
    const char* from = text.data();
    const size_t n = text.size();
    size += n;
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
  // n characters, W <= n <= 2 * W: the first W and the last W.
  template <size_t W>
  static void CopyWords(char* to, const char* from, size_t n) {
    char head[W];
    char tail[W];
    std::memcpy(head, from, W);
    std::memcpy(tail, from + n - W, W);
    std::memcpy(to, head, W);
    std::memcpy(to + n - W, tail, W);
  }
  void Free() {
    chars.reset();
    size = capacity = 0;
    count = 0;
  }
};

// Made at load, before any run, and reached for every text stored.
StoreBuffer storeBuffers[kStoreBuffers];

inline StoreBuffer& storeBuffer(int buffer) { return storeBuffers[buffer - 1]; }

bool ValidBuffer(int buffer) { return buffer >= 1 && buffer <= kStoreBuffers; }

void Emit(const std::string& text) {
  try {
    EmitMessage(text);
  } catch (const std::bad_alloc&) {
    // The halt itself is what matters; the message is lost with the memory.
  }
}

void Release(std::string& text) { std::string().swap(text); }

// Made at load, so that telling of a shortage needs no memory.
const std::string kOutOfMemory = "\rOut of memory. Job halted\r";
const std::string kPendingFull = "\rOut of storage space for pending records. Job halted\r";

}  // namespace

int16_t AddPending(std::string recordText) { return AddPendingSwapping(recordText); }

int16_t AddPendingSwapping(std::string& recordText) {
  PendingTable& table = pendingTable();
  if (table.count < 0 || table.count >= kPendingRows) {
    recordText.clear();
    run().haltCode = 7;
    Emit(kPendingFull);
    return -1;
  }
  const int16_t row = table.count;
  PendingRecord& r = table.rows[row];
  r.recordNumber = 0;
  r.text.swap(recordText);
  recordText.clear();
  r.linkNumber = 0;
  r.bodyLength = 0;
  r.kind = 0;
  ++table.count;
  return row;
}

void ReleasePending(int16_t row) {
  if (row < 0 || row >= kPendingRows) return;
  PendingRecord& r = pendingTable().rows[row];
  r.recordNumber = 0;
  if (r.text.capacity() > kKeptRecordCapacity)
    Release(r.text);
  else
    r.text.clear();
  r.linkNumber = 0;
  r.bodyLength = 0;
  r.kind = 0;
}

void ClearPendingTable() {
  PendingTable& table = pendingTable();
  for (int16_t row = 0; row < kPendingRows; ++row) {
    ReleasePending(row);
    Release(table.rows[row].text);
  }
  table.count = 0;
}

void HaltOutOfMemory() {
  RunState& state = run();
  if (state.haltCode != 0) return;
  state.haltCode = 10;
  Emit(kOutOfMemory);
}

namespace {

// The buffer is full: the run halts, with a notice the first time.
void HaltStoreFull(int buffer) {
  RunState& state = run();
  if (!state.fullNoticeGiven) {
    state.fullNoticeGiven = true;
    try {
      Emit(Compose("\rOut of storage space in buffer %d. Job halted\r", buffer - 1));
    } catch (const std::bad_alloc&) {
      // As in Emit: the halt below is what matters.
    }
  }
  state.haltCode = 7;
}

// Room for `more` characters after the buffer's text, had before anything is
// written, so a text is stored whole or not at all. The room at least
// doubles, so a buffer is copied only a few times however it grows.
[[gnu::noinline]] bool MakeRoom(StoreBuffer& b, size_t more) {
  const size_t capacity = std::max(b.size + more, 2 * b.capacity);
  std::unique_ptr<char[]> chars(new (std::nothrow) char[capacity]);
  if (!chars) {
    HaltOutOfMemory();
    return false;
  }
  if (b.size > 0) std::memcpy(chars.get(), b.chars.get(), b.size);
  b.chars = std::move(chars);
  b.capacity = capacity;
  return true;
}

}  // namespace

void StorePiece(std::string_view value, std::string_view separator, int buffer) {
  if (run().haltCode != 0 || !ValidBuffer(buffer)) return;
  StoreBuffer& b = storeBuffer(buffer);
  const size_t size = value.size() + separator.size();
  // Consecutive holdings pieces share one entry while it stays short.
  const bool joins = buffer == 3 && b.count > 0 && b.LastSize() + size <= kJoinLimit;
  if (!joins && b.count >= kStoreTexts) {
    HaltStoreFull(buffer);
    return;
  }
  if (b.capacity - b.size < size && !MakeRoom(b, size)) return;
  if (!joins) b.starts[b.count++] = static_cast<uint32_t>(b.size);
  b.Append(value);
  b.Append(separator);
}

void StoreText(std::string text, int buffer) { StorePiece(text, {}, buffer); }

void ClearDataStore() {
  for (StoreBuffer& b : storeBuffers) {
    if (b.capacity > kKeptCapacity) b.Free();
    b.size = 0;
    b.count = 0;
  }
}

void ReleaseDataStore() {
  for (StoreBuffer& b : storeBuffers) b.Free();
}

int16_t StoreCount(int buffer) { return ValidBuffer(buffer) ? storeBuffer(buffer).count : 0; }

std::string_view StoreJoined(int buffer) { return ValidBuffer(buffer) ? storeBuffer(buffer).All() : std::string_view(); }

std::string_view StoreEntry(int buffer, int index) {
  if (!ValidBuffer(buffer)) return {};
  const StoreBuffer& b = storeBuffer(buffer);
  return index >= 0 && index < b.count ? b.Text(index) : std::string_view();
}

}  // namespace zeb
