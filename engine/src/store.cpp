#include "store.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "messages.h"

namespace zeb {

namespace {

// A buffer that grew past this (a freak group) gives its room back once
// emptied; smaller ones keep theirs for the next group, so steady runs
// allocate nothing here.
constexpr size_t kKeptCapacity = 65536;

// Record buffers up to this size stay with their pending rows (in a steady
// run only the few rows of one group are used).
constexpr size_t kKeptRecordCapacity = 16384;

bool ValidBuffer(int buffer) { return buffer >= 1 && buffer <= kStoreBuffers; }

void Release(std::string& text) { std::string().swap(text); }

// Made at load, so that telling of a shortage needs no memory.
const std::string kOutOfMemoryText = msg::kOutOfMemory;
const std::string kPendingFullText = msg::kPendingFull;

bool InPlace(const PendingRecord& r) { return r.text.data() != r.owned.data(); }

// The next free row, cleared but for its text; -1, with the run halted, when
// all are taken.
int16_t NextPendingRow(PendingTable& table, Halt& halt) {
  if (table.count < 0 || table.count >= kPendingRows) {
    halt.PendingFull();
    return -1;
  }
  const int16_t row = table.count;
  PendingRecord& r = table.rows[row];
  r.recordNumber = 0;
  r.linkNumber = 0;
  r.kind = RecordKind::kOther;
  ++table.count;
  return row;
}

}  // namespace

void Halt::OutOfMemory() noexcept {
  if (Halted()) return;
  code = HaltCode::kOutOfMemory;
  EmitMessage(kOutOfMemoryText);
}

void Halt::PendingFull() noexcept {
  if (!Halted()) fullBuffer = 0;
  code = HaltCode::kStoreFull;
  EmitMessage(kPendingFullText);
}

void Halt::StoreFull(int buffer) {
  // Halted before the notice is composed: without memory for it, the halt
  // still stands.
  if (!Halted()) fullBuffer = buffer;
  code = HaltCode::kStoreFull;
  if (fullNoticeGiven) return;
  fullNoticeGiven = true;
  EmitMessage(Compose(msg::kStoreFull, buffer - 1));
}

void Halt::Cancel() {
  if (Halted()) return;
  code = HaltCode::kCancelled;
  EmitMessage(Compose(msg::kCancelled, kLineEnd));
}

std::string Halt::Reason() const {
  std::string text;
  if (code == HaltCode::kCancelled) text = Compose(msg::kCancelled, "");
  if (code == HaltCode::kOutOfMemory) text = kOutOfMemoryText;
  if (code == HaltCode::kStoreFull) text = fullBuffer > 0 ? Compose(msg::kStoreFull, fullBuffer - 1) : kPendingFullText;
  std::erase(text, '\r');
  return text;
}

int16_t PendingTable::AddSwapping(std::string& recordText, Halt& halt) {
  const int16_t row = NextPendingRow(*this, halt);
  if (row < 0) {
    recordText.clear();
    return -1;
  }
  PendingRecord& r = rows[row];
  r.owned.swap(recordText);
  r.text = r.owned;
  recordText.clear();
  return row;
}

int16_t PendingTable::AddInPlace(std::string_view recordText, Halt& halt) {
  const int16_t row = NextPendingRow(*this, halt);
  if (row >= 0) rows[row].text = recordText;
  return row;
}

void PendingTable::Detach(Halt& halt) noexcept {
  for (int16_t row = 0; row < count && row < kPendingRows; ++row) {
    PendingRecord& r = rows[row];
    if (!InPlace(r)) continue;
    try {
      r.owned.assign(r.text);
      r.text = r.owned;
    } catch (const std::bad_alloc&) {
      r.owned.clear();
      r.text = r.owned;
      halt.OutOfMemory();
    }
  }
}

void PendingTable::Release(int16_t row) {
  if (row < 0 || row >= kPendingRows) return;
  PendingRecord& r = rows[row];
  r.recordNumber = 0;
  if (r.owned.capacity() > kKeptRecordCapacity)
    zeb::Release(r.owned);
  else
    r.owned.clear();
  r.text = r.owned;
  r.linkNumber = 0;
  r.kind = RecordKind::kOther;
  r.precedingBibLink.reset();
}

void PendingTable::MoveToEnd(int16_t row) {
  for (int16_t at = row; at >= 0 && at + 1 < count; ++at) {
    PendingRecord& a = rows[at];
    PendingRecord& b = rows[at + 1];
    // A row's own text changes hands with its buffer; a text still in the
    // input file's buffer is referred to where it lies.
    const std::string_view aText = a.text;
    const std::string_view bText = b.text;
    const bool aInPlace = InPlace(a);
    const bool bInPlace = InPlace(b);
    std::swap(a.recordNumber, b.recordNumber);
    std::swap(a.linkNumber, b.linkNumber);
    std::swap(a.kind, b.kind);
    std::swap(a.precedingBibLink, b.precedingBibLink);
    a.owned.swap(b.owned);
    a.text = bInPlace ? bText : std::string_view(a.owned);
    b.text = aInPlace ? aText : std::string_view(b.owned);
  }
}

void PendingTable::RemoveRows(int16_t first, int16_t last) {
  if (first < 0 || last <= first || last > count) return;
  int16_t to = first;
  for (int16_t from = last; from < count; ++from, ++to) {
    PendingRecord& a = rows[from];
    PendingRecord& b = rows[to];
    b.recordNumber = a.recordNumber;
    b.linkNumber = a.linkNumber;
    b.kind = a.kind;
    b.precedingBibLink = a.precedingBibLink;
    // A row's own text changes hands with its buffer; a text still in the
    // input file's buffer is referred to where it lies.
    if (InPlace(a)) {
      b.text = a.text;
    } else {
      b.owned.swap(a.owned);
      b.text = b.owned;
    }
    a.text = a.owned;
    Release(from);
  }
  count = to;
}

void PendingTable::Clear() {
  for (int16_t row = 0; row < kPendingRows; ++row) {
    Release(row);
    zeb::Release(rows[row].owned);
    rows[row].text = rows[row].owned;
  }
  count = 0;
}

bool StoreBuffer::MakeRoom(size_t more, Halt& halt) {
  const size_t wanted = std::max(size + more, 2 * capacity);
  std::unique_ptr<char[]> grown(new (std::nothrow) char[wanted]);
  if (!grown) {
    halt.OutOfMemory();
    return false;
  }
  if (size > 0) std::memcpy(grown.get(), chars.get(), size);
  chars = std::move(grown);
  capacity = wanted;
  return true;
}

void DataStore::Clear() {
  for (StoreBuffer& b : buffers) {
    if (b.capacity > kKeptCapacity) b.Free();
    b.size = 0;
    b.count = 0;
  }
}

void DataStore::ReleaseAll() {
  for (StoreBuffer& b : buffers) b.Free();
}

int16_t DataStore::Count(int buffer) const { return ValidBuffer(buffer) ? buffers[buffer - 1].count : 0; }

std::string_view DataStore::Joined(int buffer) const {
  return ValidBuffer(buffer) ? buffers[buffer - 1].All() : std::string_view();
}

std::string_view DataStore::Entry(int buffer, int index) const {
  if (!ValidBuffer(buffer)) return {};
  const StoreBuffer& b = buffers[buffer - 1];
  return index >= 0 && index < b.count ? b.Text(index) : std::string_view();
}

}  // namespace zeb
