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

// Empties the row's text and clears the row; the caller adjusts the count.
// The text keeps a buffer of a usual record's size for the next record the
// row takes, a larger one is freed. A row outside the table is ignored.
void ReleasePending(int16_t row);

// Clears every row, frees all their buffers, and sets the count to 0.
void ClearPendingTable();

// Takes the text into buffer 1..3 (joining holdings pieces), or discards it
// when the run has halted, the buffer is full or there is no such buffer.
void StoreText(std::string text, int buffer);

// The same for a text given as its value and separator, copied straight into
// the store: no text of its own is made on the way.
void StorePiece(std::string_view value, std::string_view separator, int buffer);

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
