// The record store of a run: records pending for the next bibliographic
// record, and the texts extracted for one bibliographic group.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zeb {

constexpr int kPendingRows = 500;
constexpr int kStoreTexts = 600;
constexpr int kStoreBuffers = 3;  // 1 ISSN, 2 title, 3 holdings
constexpr size_t kJoinLimit = 254;  // longest joined holdings text

struct PendingRecord {
  int32_t recordNumber = 0;
  std::string text;  // the record from its first length digit, exactly L characters
  int32_t linkNumber = 0;
  int32_t bodyLength = 0;
  int16_t kind = 0;  // 1 bibliographic; 0 holdings or unknown
};

struct PendingTable {
  PendingRecord rows[kPendingRows];
  int16_t count = 0;
};

PendingTable& pendingTable();

// Puts the record into the next row and answers its index. When all rows are
// taken the record is discarded, the run halts (HaltCode 7) with a message,
// and the answer is -1.
int16_t AddPending(std::string recordText);

// Frees the row's text and clears the row; the caller adjusts the count.
// A row outside the table is ignored.
void ReleasePending(int16_t row);

// Releases every row in use and sets the count to 0.
void ClearPendingTable();

// Takes the text into buffer 1..3 (joining holdings pieces), or discards it
// when the run has halted, the buffer is full or there is no such buffer.
void StoreText(std::string text, int buffer);

// The same for a text given as its value and separator, copied straight into
// the store: no text of its own is made on the way.
void StorePiece(std::string_view value, std::string_view separator, int buffer);

// Frees every text of the three buffers.
void ClearDataStore();

// Number of texts in buffer 1..3, and text i (0-based) of it.
int16_t StoreCount(int buffer);
const std::string& StoreEntry(int buffer, int index);

// Halts the run for want of memory (HaltCode 10) with its message. Never throws.
void HaltOutOfMemory();

}  // namespace zeb
