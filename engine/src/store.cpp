#include "store.h"

#include <new>

#include "messages.h"
#include "state.h"

namespace zeb {

namespace {

// Texts that grew past this keep no buffer once the store is emptied; smaller
// ones keep theirs for the next group, so steady runs allocate nothing here.
// A joined holdings text grows by doubling up to its 254 characters, so its
// buffer may reach twice that.
constexpr size_t kKeptCapacity = 2 * kJoinLimit;

// Record buffers up to this size stay with their pending rows (in a steady
// run only the few rows of one group are used).
constexpr size_t kKeptRecordCapacity = 16384;

struct StoreBuffer {
  std::string texts[kStoreTexts];
  int16_t count = 0;
};

inline StoreBuffer& storeBuffer(int buffer) {
  static StoreBuffer buffers[kStoreBuffers];
  return buffers[buffer - 1];
}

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

// Appends the value and its separator. Room is had first, so a text grows
// whole or not at all.
void AppendPiece(std::string& text, std::string_view value, std::string_view separator) {
  const size_t size = text.size() + value.size() + separator.size();
  if (size > text.capacity()) text.reserve(size);
  text.append(value);
  for (char c : separator) text.push_back(c);  // one or two characters
}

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

}  // namespace

void StorePiece(std::string_view value, std::string_view separator, int buffer) {
  if (run().haltCode != 0 || !ValidBuffer(buffer)) return;
  StoreBuffer& b = storeBuffer(buffer);
  const size_t size = value.size() + separator.size();
  // Consecutive holdings pieces share one entry while it stays short.
  const bool joins = buffer == 3 && b.count > 0 && b.texts[b.count - 1].size() + size <= kJoinLimit;
  if (!joins && b.count >= kStoreTexts) {
    HaltStoreFull(buffer);
    return;
  }
  std::string& text = joins ? b.texts[b.count - 1] : b.texts[b.count];
  if (!joins) text.clear();
  try {
    AppendPiece(text, value, separator);
  } catch (const std::bad_alloc&) {
    HaltOutOfMemory();
    return;
  }
  if (!joins) ++b.count;
}

void StoreText(std::string text, int buffer) { StorePiece(text, {}, buffer); }

void ClearDataStore() {
  for (int buffer = 1; buffer <= kStoreBuffers; ++buffer) {
    StoreBuffer& b = storeBuffer(buffer);
    for (int i = 0; i < b.count; ++i) {
      if (b.texts[i].capacity() > kKeptCapacity)
        Release(b.texts[i]);
      else
        b.texts[i].clear();
    }
    b.count = 0;
  }
}

int16_t StoreCount(int buffer) { return ValidBuffer(buffer) ? storeBuffer(buffer).count : 0; }

std::span<const std::string> StoreTexts(int buffer) {
  if (!ValidBuffer(buffer)) return {};
  const StoreBuffer& b = storeBuffer(buffer);
  return {b.texts, static_cast<size_t>(b.count)};
}

const std::string& StoreEntry(int buffer, int index) {
  static const std::string none;
  if (!ValidBuffer(buffer)) return none;
  const StoreBuffer& b = storeBuffer(buffer);
  return index >= 0 && index < b.count ? b.texts[index] : none;
}

}  // namespace zeb
