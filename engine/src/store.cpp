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

std::string_view StoreJoined(int buffer) { return ValidBuffer(buffer) ? storeBuffer(buffer).All() : std::string_view(); }

std::string_view StoreEntry(int buffer, int index) {
  if (!ValidBuffer(buffer)) return {};
  const StoreBuffer& b = storeBuffer(buffer);
  return index >= 0 && index < b.count ? b.Text(index) : std::string_view();
}

}  // namespace zeb
