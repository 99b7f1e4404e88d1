// The engine's file helpers. Files behave as text-mode files on every
// platform, so the engine writes the same bytes everywhere: reading turns each
// CR LF pair into LF and ends at the first Ctrl-Z (26); writing turns every LF
// into CR LF. Results follow the engine's convention (OpenTextFile: 0 opened,
// 1 not; the others 1 success, 0 failure).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace zeb {

class TextFile;

// The characters each open file buffers, had when it is opened.
constexpr size_t kFileBufferSize = size_t{1} << 18;

// Whoever keeps views of a reading file's buffer (see PeekPlain) past the
// next read: told just before the buffer's characters move or go, so that
// it can copy what it still needs. The reader cannot be left halfway, so
// this must not throw.
class BufferWatcher {
 public:
  virtual ~BufferWatcher() = default;
  virtual void BeforeBufferMoves() noexcept = 0;
};

// write 0: open for reading; otherwise create or empty the file for writing.
// Without memory for the file's buffer it throws std::bad_alloc, and
// nothing is opened.
int16_t OpenTextFile(const char* path, int16_t write, TextFile** file);
// Opens for writing without emptying the file, creating it when there is
// none (`created` says so): what the file is can then be checked before
// EmptyTextFile loses anything in it. 0 opened, 1 not, as OpenTextFile.
int16_t OpenTextFileKept(const char* path, TextFile** file, bool& created);
// Makes a new file for writing, marked as the program's part file (see
// platform::CreatePartFile); fails when the name is taken. 0 made, 1 not.
int16_t OpenPartFile(const char* path, TextFile** file);
// Empties a file opened so, before anything is written to it; 1 when done.
int16_t EmptyTextFile(TextFile* file);
// The identity of the open file itself; none for a device, or when it
// can't be had.
std::optional<platform::FileIdentity> IdentifyTextFile(TextFile* file);
// Reading without a copy, for a file opened for reading: the longest run,
// up to count characters, of the characters next to be read that need no
// translation (no CR, no Ctrl-Z), as they lie in the file's buffer. Nothing
// is read by this; PassChars then passes characters of that run. The view is
// good until the buffer's characters next move: the file's watcher is told
// just before they do (or the file closes).
std::string_view PeekPlain(TextFile* file, int32_t count);
void PassChars(TextFile* file, size_t count);
// The one watcher of the file's buffer; null for none.
void WatchBuffer(TextFile* file, BufferWatcher* watcher);
// 1 when exactly count characters were read into buffer, else 0.
int16_t ReadBlock(TextFile* file, int32_t count, char* buffer);
// The same, appending the characters to `text`, which must have room for
// them already (so nothing is allocated on the way); 0 when it has not.
int16_t ReadBlockAppending(TextFile* file, int32_t count, std::string& text);
// Reads up to count characters, appending them to `text`, and stops just
// after the first `stop` among them; answers how many were read.
int32_t ReadThrough(TextFile* file, int32_t count, char stop, std::string& text);
// Reads and drops characters up to and including the next `stop`, or to the
// end; the first of them go on to `kept` until it holds `keep`. Answers
// whether `stop` was met.
bool SkipThrough(TextFile* file, char stop, std::string& kept, size_t keep);
// The byte offset in the file, counted from 0, of the next character to be
// read: the raw bytes, so a CR LF pair read as one LF counts two.
uint64_t ReadOffset(TextFile* file);
// Where characters that lie in a reading file's buffer as the file holds
// them (a view PeekPlain gave, still good) start in the file: their byte
// offset. None for characters that do not lie there.
std::optional<uint64_t> BufferedOffset(TextFile* file, std::string_view chars);
// Reads count bytes at a byte offset of a file opened for reading, as they
// lie there; 1 when all were read. For a file read to its end: where its
// reading would go on is not kept.
int16_t ReadFileAt(TextFile* file, uint64_t offset, char* buffer, size_t count);
// Whether the next character of a file opened for reading is a Ctrl-Z,
// which ends reading there: its byte offset is then ReadOffset's.
bool AtCtrlZ(TextFile* file);
// Passes that Ctrl-Z: reading goes on after it, as if it were any other
// character between records.
void PassCtrlZ(TextFile* file);
// What lies after that Ctrl-Z: the bytes to the end of the file, and
// whether all are blanks, line ends or further Ctrl-Z. Reads them all, so
// nothing more is read from the file afterwards.
struct RestAfterCtrlZ {
  uint64_t bytes = 0;
  bool blank = true;
};
RestAfterCtrlZ ReadRestAfterCtrlZ(TextFile* file);
// Reads up to count characters; answers how many were read (0 at the end).
int32_t ReadUpTo(TextFile* file, int32_t count, char* buffer);
// Bytes as they lie in the file, for input that is not text (XML, which
// has its own encodings and line ends): PeekRaw shows up to count of the
// next bytes (fewer at the end, or beyond the buffer's size) without
// reading them; ReadRaw reads up to count bytes, 0 at the end.
std::string_view PeekRaw(TextFile* file, size_t count);
size_t ReadRaw(TextFile* file, char* buffer, size_t count);
// Reads and drops up to count characters; answers how many were dropped.
int32_t SkipChars(TextFile* file, int32_t count);
// 1 when all count bytes were written (buffered: a late failure shows in CloseFile).
int16_t WriteBlock(TextFile* file, int32_t count, const char* buffer);
inline int16_t WriteText(TextFile* file, std::string_view text) {
  return WriteBlock(file, static_cast<int32_t>(text.size()), text.data());
}
// Writes the bytes as they are, without the LF translation: for texts of the
// program's own that already hold their CR LF (or no LF). 1 as WriteBlock.
int16_t WriteUntranslated(TextFile* file, std::string_view bytes);
// Hands what is written so far to the file; 1 when everything written to it
// up to now reached it, else 0 (and so from then on).
int16_t FlushFile(TextFile* file);
// 1 when a read of the file failed: what was read before is all there was
// to have, and the file's end was not reached.
int16_t ReadFailed(TextFile* file);
// Closes the file; 1 when everything written reached the file, else 0.
int16_t CloseFile(TextFile* file);

}  // namespace zeb
