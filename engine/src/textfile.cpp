#include "textfile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "platform/platform.h"

namespace zeb {

namespace {
constexpr size_t kBufferSize = kFileBufferSize;
constexpr char kCtrlZ = 26;
}  // namespace

class TextFile {
 public:
  // The buffer is had before the file is opened (Attach), so that a
  // shortage of memory leaves nothing open.
  explicit TextFile(bool writing) : writing_(writing), buffer_(new char[kBufferSize]) {}
  void Attach(platform::NativeFile* native) { native_ = native; }
  ~TextFile() { Close(); }
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Reads up to count characters, handing them on with put(const char*,
  // size_t): each run of plain characters at once, a translated one alone.
  // With a stop character (0 to 255) the reading ends just after it.
  template <class Put>
  int32_t ReadWith(int32_t count, Put&& put, int stop = -1);
  int32_t Read(char* dst, int32_t count, bool discard);
  bool Write(const char* src, size_t count);
  bool WriteAsIs(const char* src, size_t count);
  bool Close();
  platform::NativeFile* native() const { return native_; }
  bool FlushWritten() { return writing_ && native_ && Flush(); }
  bool ReadFailed() const { return !writing_ && failed_; }
  std::string_view PeekPlain(int32_t count);
  void Pass(size_t count) { pos_ += std::min(count, len_ - pos_); }
  std::string_view PeekRaw(size_t count);
  size_t ReadRaw(char* dst, size_t count);
  void Watch(BufferWatcher* watcher) { watcher_ = watcher; }
  uint64_t Offset() const { return base_ + pos_; }
  std::optional<uint64_t> OffsetOf(std::string_view chars) const;
  bool AtCtrlZ();
  void PassCtrlZ();
  RestAfterCtrlZ ReadRest();

 private:
  // Makes at least `want` raw bytes available unless the file ends first.
  void Fill(size_t want);
  bool Flush();
  // Place of the next CR or Ctrl-Z at or after pos_ in the buffer, or len_.
  size_t NextSpecial();
  size_t Find(char c) const;

  // Called before characters already handed out as views move or go.
  void Moving() {
    if (watcher_) watcher_->BeforeBufferMoves();
  }

  platform::NativeFile* native_ = nullptr;  // null until attached, and once closed
  bool writing_;
  BufferWatcher* watcher_ = nullptr;
  bool ended_ = false;   // Ctrl-Z met, or the end of the file reached
  bool failed_ = false;  // a write went wrong, or a read
  std::unique_ptr<char[]> buffer_;
  size_t pos_ = 0;
  size_t len_ = 0;
  uint64_t base_ = 0;  // reading: the file's byte offset of buffer_[0]
  // Where the next CR and the next Ctrl-Z were found in the buffer (len_
  // when there was none), each looked for again only once passed, so that
  // every character is searched once for each; kUnknown after a fill.
  static constexpr size_t kUnknown = ~size_t{0};
  size_t crAt_ = kUnknown;
  size_t ctrlZAt_ = kUnknown;
};

size_t TextFile::Find(char c) const {
  const void* found = std::memchr(buffer_.get() + pos_, c, len_ - pos_);
  return found ? static_cast<size_t>(static_cast<const char*>(found) - buffer_.get()) : len_;
}

size_t TextFile::NextSpecial() {
  if (crAt_ == kUnknown || crAt_ < pos_) crAt_ = Find('\r');
  if (ctrlZAt_ == kUnknown || ctrlZAt_ < pos_) ctrlZAt_ = Find(kCtrlZ);
  return std::min(crAt_, ctrlZAt_);
}

void TextFile::Fill(size_t want) {
  if (len_ - pos_ >= want || ended_) return;
  crAt_ = ctrlZAt_ = kUnknown;
  if (pos_ > 0) {
    Moving();
    std::memmove(buffer_.get(), buffer_.get() + pos_, len_ - pos_);
    base_ += pos_;
    len_ -= pos_;
    pos_ = 0;
  }
  while (len_ < want) {
    const int64_t got = platform::ReadNative(native_, buffer_.get() + len_, kBufferSize - len_);
    // A failed read is no end of the file, and the run must not say it was.
    if (got < 0) failed_ = true;
    if (got <= 0) return;
    len_ += static_cast<size_t>(got);
  }
}

template <class Put>
int32_t TextFile::ReadWith(int32_t count, Put&& put, int stop) {
  if (writing_ || count <= 0) return 0;
  size_t done = 0;
  const size_t total = static_cast<size_t>(count);
  while (done < total && !ended_) {
    if (pos_ == len_) {
      Fill(1);
      if (pos_ == len_) {
        ended_ = true;
        break;
      }
    }
    const char* raw = buffer_.get() + pos_;
    // Plain characters up to the next CR or Ctrl-Z are taken as they are.
    size_t plain = std::min(NextSpecial() - pos_, total - done);
    if (plain > 0) {
      // A translated character is never the stop: CR and LF are not, and
      // Ctrl-Z ends the file.
      const void* stopAt = stop < 0 ? nullptr : std::memchr(raw, stop, plain);
      if (stopAt) plain = static_cast<size_t>(static_cast<const char*>(stopAt) - raw) + 1;
      put(raw, plain);
      done += plain;
      pos_ += plain;
      if (stopAt) break;
      continue;
    }
    if (*raw == kCtrlZ) {
      ended_ = true;
      break;
    }
    // A CR: with an LF after it the pair reads as one LF; alone it stays.
    Fill(2);
    raw = buffer_.get() + pos_;
    const bool pair = len_ - pos_ >= 2 && raw[1] == '\n';
    const char c = pair ? '\n' : '\r';
    put(&c, 1);
    ++done;
    pos_ += pair ? 2 : 1;
  }
  return static_cast<int32_t>(done);
}

bool TextFile::AtCtrlZ() {
  if (writing_) return false;
  if (pos_ == len_) Fill(1);
  return pos_ < len_ && buffer_[pos_] == kCtrlZ;
}

void TextFile::PassCtrlZ() {
  if (!AtCtrlZ()) return;
  ++pos_;
  ended_ = false;
}

RestAfterCtrlZ TextFile::ReadRest() {
  RestAfterCtrlZ rest;
  if (!AtCtrlZ()) return rest;
  ++pos_;
  const auto take = [&](const char* bytes, size_t n) {
    rest.bytes += n;
    for (size_t i = 0; i < n && rest.blank; ++i) {
      const char c = bytes[i];
      rest.blank = c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == kCtrlZ;
    }
  };
  take(buffer_.get() + pos_, len_ - pos_);
  pos_ = len_;
  crAt_ = ctrlZAt_ = kUnknown;
  for (;;) {
    // What the buffer held is passed: nothing of it is handed out again.
    Moving();
    base_ += len_;
    len_ = pos_ = 0;
    const int64_t got = platform::ReadNative(native_, buffer_.get(), kBufferSize);
    if (got < 0) failed_ = true;
    if (got <= 0) break;
    len_ = pos_ = static_cast<size_t>(got);
    take(buffer_.get(), len_);
  }
  ended_ = true;
  return rest;
}

int32_t TextFile::Read(char* dst, int32_t count, bool discard) {
  if (discard) return ReadWith(count, [](const char*, size_t) {});
  size_t done = 0;
  return ReadWith(count, [&](const char* chars, size_t n) {
    std::memcpy(dst + done, chars, n);
    done += n;
  });
}

std::string_view TextFile::PeekPlain(int32_t count) {
  if (writing_ || ended_ || count <= 0) return {};
  Fill(static_cast<size_t>(count));
  const size_t plain = std::min({NextSpecial() - pos_, len_ - pos_, static_cast<size_t>(count)});
  return {buffer_.get() + pos_, plain};
}

std::optional<uint64_t> TextFile::OffsetOf(std::string_view chars) const {
  if (writing_ || chars.empty()) return std::nullopt;
  // Compared as numbers: the characters may lie anywhere.
  const auto first = reinterpret_cast<uintptr_t>(buffer_.get());
  const auto at = reinterpret_cast<uintptr_t>(chars.data());
  if (at < first || at - first > len_ || chars.size() > len_ - (at - first)) return std::nullopt;
  return base_ + (at - first);
}

std::string_view TextFile::PeekRaw(size_t count) {
  if (writing_) return {};
  Fill(std::min(count, kBufferSize));
  return {buffer_.get() + pos_, std::min(count, len_ - pos_)};
}

size_t TextFile::ReadRaw(char* dst, size_t count) {
  if (writing_ || count == 0) return 0;
  if (pos_ < len_) {
    const size_t n = std::min(count, len_ - pos_);
    std::memcpy(dst, buffer_.get() + pos_, n);
    pos_ += n;
    return n;
  }
  // Past what the buffer holds, straight from the file into the caller's room.
  const int64_t got = platform::ReadNative(native_, dst, count);
  if (got < 0) failed_ = true;
  return got > 0 ? static_cast<size_t>(got) : 0;
}

bool TextFile::Flush() {
  const bool ok = platform::WriteNative(native_, buffer_.get(), len_);
  if (!ok) failed_ = true;
  len_ = 0;
  return !failed_;
}

bool TextFile::WriteAsIs(const char* src, size_t count) {
  if (!writing_) return false;
  if (kBufferSize - len_ < count) {
    // Rare: at the buffer's end, or longer than a few characters.
    for (size_t done = 0; done < count;) {
      if (len_ == kBufferSize && !Flush()) return false;
      const size_t n = std::min(kBufferSize - len_, count - done);
      std::memcpy(buffer_.get() + len_, src + done, n);
      len_ += n;
      done += n;
    }
    return !failed_;
  }
  std::memcpy(buffer_.get() + len_, src, count);
  len_ += count;
  return !failed_;
}

bool TextFile::Write(const char* src, size_t count) {
  if (!writing_) return false;
  size_t done = 0;
  while (done < count) {
    if (kBufferSize - len_ < 2 && !Flush()) return false;
    size_t room = kBufferSize - len_ - 1;  // one byte kept for a CR LF pair
    size_t span = std::min(room, count - done);
    const void* lf = std::memchr(src + done, '\n', span);
    size_t plain = lf ? static_cast<size_t>(static_cast<const char*>(lf) - (src + done)) : span;
    std::memcpy(buffer_.get() + len_, src + done, plain);
    len_ += plain;
    done += plain;
    if (lf) {
      buffer_[len_++] = '\r';
      buffer_[len_++] = '\n';
      ++done;
    }
  }
  return !failed_;
}

bool TextFile::Close() {
  if (!native_) return !failed_;
  if (!writing_) Moving();
  bool ok = !writing_ || Flush();
  if (!platform::CloseNative(native_) && writing_) ok = false;
  native_ = nullptr;
  return ok && !failed_;
}

int16_t OpenTextFile(const char* path, int16_t write, TextFile** file) {
  if (!file) return 1;
  *file = nullptr;
  if (!path) return 1;
  auto text = std::make_unique<TextFile>(write != 0);
  platform::NativeFile* native = platform::OpenNativeFile(path, write != 0);
  if (!native) return 1;
  text->Attach(native);
  *file = text.release();
  return 0;
}

int16_t OpenTextFileKept(const char* path, TextFile** file, bool& created) {
  created = false;
  if (!file) return 1;
  *file = nullptr;
  if (!path) return 1;
  auto text = std::make_unique<TextFile>(true);
  platform::NativeFile* native = platform::OpenNativeFileKept(path, created);
  if (!native) return 1;
  text->Attach(native);
  *file = text.release();
  return 0;
}

int16_t OpenPartFile(const char* path, TextFile** file) {
  if (!file) return 1;
  *file = nullptr;
  if (!path) return 1;
  auto text = std::make_unique<TextFile>(true);
  platform::NativeFile* native = platform::CreatePartFile(path);
  if (!native) return 1;
  text->Attach(native);
  *file = text.release();
  return 0;
}

int16_t EmptyTextFile(TextFile* file) { return file && file->native() && platform::EmptyNativeFile(file->native()) ? 1 : 0; }

std::optional<platform::FileIdentity> IdentifyTextFile(TextFile* file) {
  return file && file->native() ? platform::IdentifyNativeFile(file->native()) : std::nullopt;
}

std::string_view PeekPlain(TextFile* file, int32_t count) { return file ? file->PeekPlain(count) : std::string_view(); }

void PassChars(TextFile* file, size_t count) {
  if (file) file->Pass(count);
}

std::string_view PeekRaw(TextFile* file, size_t count) { return file ? file->PeekRaw(count) : std::string_view(); }

size_t ReadRaw(TextFile* file, char* buffer, size_t count) { return file ? file->ReadRaw(buffer, count) : 0; }

void WatchBuffer(TextFile* file, BufferWatcher* watcher) {
  if (file) file->Watch(watcher);
}

int16_t ReadBlock(TextFile* file, int32_t count, char* buffer) {
  if (!file || count < 0) return 0;
  return file->Read(buffer, count, false) == count ? 1 : 0;
}

int16_t ReadBlockAppending(TextFile* file, int32_t count, std::string& text) {
  if (!file || count < 0) return 0;
  if (static_cast<size_t>(count) > text.capacity() - text.size()) return 0;
  const int32_t read = file->ReadWith(count, [&](const char* chars, size_t n) { text.append(chars, n); });
  return read == count ? 1 : 0;
}

int32_t ReadThrough(TextFile* file, int32_t count, char stop, std::string& text) {
  if (!file || count < 0) return 0;
  return file->ReadWith(count, [&](const char* chars, size_t n) { text.append(chars, n); },
                        static_cast<unsigned char>(stop));
}

bool SkipThrough(TextFile* file, char stop, std::string& kept, size_t keep) {
  if (!file) return false;
  bool met = false;
  constexpr int32_t kStep = 1 << 20;
  for (;;) {
    const int32_t read = file->ReadWith(
        kStep,
        [&](const char* chars, size_t n) {
          if (kept.size() < keep) kept.append(chars, std::min(n, keep - kept.size()));
          met = chars[n - 1] == stop;
        },
        static_cast<unsigned char>(stop));
    if (met || read < kStep) return met;
  }
}

uint64_t ReadOffset(TextFile* file) { return file ? file->Offset() : 0; }

std::optional<uint64_t> BufferedOffset(TextFile* file, std::string_view chars) {
  return file ? file->OffsetOf(chars) : std::nullopt;
}

int16_t ReadFileAt(TextFile* file, uint64_t offset, char* buffer, size_t count) {
  return file && file->native() && platform::ReadNativeAt(file->native(), offset, buffer, count) ? 1 : 0;
}

bool AtCtrlZ(TextFile* file) { return file && file->AtCtrlZ(); }

void PassCtrlZ(TextFile* file) {
  if (file) file->PassCtrlZ();
}

RestAfterCtrlZ ReadRestAfterCtrlZ(TextFile* file) { return file ? file->ReadRest() : RestAfterCtrlZ(); }

int32_t ReadUpTo(TextFile* file, int32_t count, char* buffer) {
  return file ? file->Read(buffer, count, false) : 0;
}

int32_t SkipChars(TextFile* file, int32_t count) {
  return file ? file->Read(nullptr, count, true) : 0;
}

int16_t WriteBlock(TextFile* file, int32_t count, const char* buffer) {
  if (!file || count < 0) return 0;
  return file->Write(buffer, static_cast<size_t>(count)) ? 1 : 0;
}

int16_t WriteUntranslated(TextFile* file, std::string_view bytes) {
  return file && file->WriteAsIs(bytes.data(), bytes.size()) ? 1 : 0;
}

int16_t FlushFile(TextFile* file) { return file && file->FlushWritten() ? 1 : 0; }

int16_t ReadFailed(TextFile* file) { return file && file->ReadFailed() ? 1 : 0; }

int16_t CloseFile(TextFile* file) {
  if (!file) return 0;
  bool ok = file->Close();
  delete file;
  return ok ? 1 : 0;
}

}  // namespace zeb
