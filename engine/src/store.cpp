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

namespace {

// The next free row, cleared but for its text; -1, with the run halted, when
// all are taken.
int16_t NextPendingRow() {
  PendingTable& table = pendingTable();
  if (table.count < 0 || table.count >= kPendingRows) {
    run().haltCode = 7;
    Emit(kPendingFull);
    return -1;
  }
  const int16_t row = table.count;
  PendingRecord& r = table.rows[row];
  r.recordNumber = 0;
  r.linkNumber = 0;
  r.bodyLength = 0;
  r.kind = 0;
  ++table.count;
  return row;
}

bool InPlace(const PendingRecord& r) { return r.text.data() != r.owned.data(); }

}  // namespace

int16_t AddPendingSwapping(std::string& recordText) {
  const int16_t row = NextPendingRow();
  if (row < 0) {
    recordText.clear();
    return -1;
  }
  PendingRecord& r = pendingTable().rows[row];
  r.owned.swap(recordText);
  r.text = r.owned;
  recordText.clear();
  return row;
}

int16_t AddPendingInPlace(std::string_view recordText) {
  const int16_t row = NextPendingRow();
  if (row >= 0) pendingTable().rows[row].text = recordText;
  return row;
}

void DetachPending() {
  PendingTable& table = pendingTable();
  for (int16_t row = 0; row < table.count && row < kPendingRows; ++row) {
    PendingRecord& r = table.rows[row];
    if (!InPlace(r)) continue;
    try {
      r.owned.assign(r.text);
      r.text = r.owned;
    } catch (const std::bad_alloc&) {
      r.owned.clear();
      r.text = r.owned;
      HaltOutOfMemory();
    }
  }
}

void ReleasePending(int16_t row) {
  if (row < 0 || row >= kPendingRows) return;
  PendingRecord& r = pendingTable().rows[row];
  r.recordNumber = 0;
  if (r.owned.capacity() > kKeptRecordCapacity)
    Release(r.owned);
  else
    r.owned.clear();
  r.text = r.owned;
  r.linkNumber = 0;
  r.bodyLength = 0;
  r.kind = 0;
}

void ClearPendingTable() {
  PendingTable& table = pendingTable();
  for (int16_t row = 0; row < kPendingRows; ++row) {
    ReleasePending(row);
    Release(table.rows[row].owned);
    table.rows[row].text = table.rows[row].owned;
  }
  table.count = 0;
}

void HaltOutOfMemory() {
  RunState& state = run();
  if (state.haltCode != 0) return;
  state.haltCode = 10;
  Emit(kOutOfMemory);
}

StoreBuffer storeBuffers[kStoreBuffers];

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

bool MakeStoreRoom(StoreBuffer& b, size_t more) {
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

std::string_view StoreJoined(int buffer) {
  return ValidBuffer(buffer) ? storeBuffer(buffer).All() : std::string_view();
}

std::string_view StoreEntry(int buffer, int index) {
  if (!ValidBuffer(buffer)) return {};
  const StoreBuffer& b = storeBuffer(buffer);
  return index >= 0 && index < b.count ? b.Text(index) : std::string_view();
}

}  // namespace zeb
