// The record store of a run: records pending for the next bibliographic
// record, and the texts extracted for one bibliographic group.
#pragma once

#include <cstdint>
#include <string>

namespace zeb {

constexpr int kPendingRows = 500;
constexpr int kStoreTexts = 600;
constexpr int kStoreBuffers = 3;  // 1 ISSN, 2 title, 3 holdings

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
void ReleasePending(int16_t row);

// Takes the text into buffer 1..3 (joining holdings pieces), or discards it
// when the run has halted or the buffer is full.
void StoreText(std::string text, int buffer);

// Frees every text of the three buffers.
void ClearDataStore();

// Number of texts in buffer 1..3, and text i (0-based) of it.
int16_t StoreCount(int buffer);
const std::string& StoreEntry(int buffer, int index);

}  // namespace zeb
