#include "exchange_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ascii.h"
#include "charset.h"
#include "iso2709.h"
#include "messages.h"
#include "numbers.h"
#include "run.h"
#include "textfile.h"

namespace zeb {

namespace {

constexpr int32_t kLengthChars = static_cast<int32_t>(kLengthDigits);
// A damaged record's first characters, and those of bytes passed over
// between records, as the log quotes them.
constexpr size_t kQuotedChars = 80;

constexpr char kCtrlZ = 26;

// The five characters as the message shows them: each widened as a signed
// character, so a byte from 0x80 up prints as ffffff80 and on.
std::string NonNumericMessage(const char (&field)[kLengthDigits]) {
  auto shown = [&](int i) { return static_cast<unsigned>(static_cast<int32_t>(static_cast<signed char>(field[i]))); };
  return Compose(msg::kNonNumericLength, shown(0), shown(1), shown(2), shown(3), shown(4), kLineEnd, kLineEnd);
}

// A run that stops at damage, and the number of its last record.
struct Reading {
  Conversion& run;
  int32_t recordNumber = 0;
  std::string record;  // the buffer a record is read into when not in place
};

// ---- Lengths counted in characters ---------------------------------------

// Walks the UTF-8 characters of a record's data, a lead byte and the
// continuation bytes it announces being one, eight ASCII bytes (most of a
// record) at a time where it can. It stops for good at a byte that stands
// where UTF-8 has none: a stray continuation byte, a character cut short, a
// byte no character starts with.
class CharacterWalk {
 public:
  explicit CharacterWalk(std::string_view data) : data_(data) {}

  // Goes on to character n (from 0), or as far as the data allows: the end
  // of the data is character "count". True when it is there.
  bool To(size_t n) {
    while (character_ < n && byte_ < data_.size()) {
      if (n - character_ >= 8 && data_.size() - byte_ >= 8 && !charset::word::HasHigh(charset::word::Load(data_.data() + byte_))) {
        byte_ += 8;
        character_ += 8;
        continue;
      }
      const size_t bytes = CharacterBytes();
      if (bytes == 0) {
        broken_ = true;
        return false;
      }
      byte_ += bytes;
      ++character_;
    }
    return character_ == n;
  }
  size_t byte() const { return byte_; }
  size_t character() const { return character_; }
  bool broken() const { return broken_; }

 private:
  // The bytes of the character at byte_; 0 for none.
  size_t CharacterBytes() const {
    const auto lead = static_cast<unsigned char>(data_[byte_]);
    if (lead < 0x80) return 1;
    if (lead < 0xC0 || lead >= 0xF8) return 0;
    const size_t bytes = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (data_.size() - byte_ < bytes) return 0;
    for (size_t k = 1; k < bytes; ++k)
      if ((static_cast<unsigned char>(data_[byte_ + k]) & 0xC0) != 0x80) return 0;
    return bytes;
  }

  std::string_view data_;
  size_t byte_ = 0;
  size_t character_ = 0;
  bool broken_ = false;
};

// Some exports count a record's length, and its directory's field lengths
// and starts, in UTF-8 characters, so a record that holds letters beyond
// ASCII has more bytes than its length says. `record` is read through its
// first record terminator, and `length` is its leader's length, which ends
// elsewhere in bytes. When the characters of the record number exactly
// `length`, and every directory entry, counted in characters from the base
// address, ends its field on a field terminator, the record's lengths and
// starts are rewritten to count bytes, and the answer is true; otherwise
// the record is left as it is. In the exports that count so (one library
// system's export of 100 records among them) the leader and directory are
// ASCII, so the base address counts the same in characters and in bytes,
// and only the lengths and starts of the data differ; a record with other
// bytes before its data is not taken for one of them.
// Only checked when `repaired` is null; otherwise the record rewritten goes
// there.
bool CountBytesForCharacters(std::string_view bytes, size_t length, std::string* repaired) {
  if (bytes.size() > kLongestRecord || bytes.size() < kBaseAddressAt + kBaseAddressDigits) return false;
  const std::string_view baseDigits = bytes.substr(kBaseAddressAt, kBaseAddressDigits);
  if (!AllDigits(baseDigits)) return false;
  const auto base = static_cast<size_t>(DigitsValue(baseDigits));
  if (base <= kLeaderLength || base >= bytes.size() || base >= length ||
      (base - kLeaderLength - 1) % kEntryLength != 0 || bytes[base - 1] != kFieldTerminator)
    return false;
  for (char c : bytes.substr(0, base))
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  // The data's characters, the record terminator the last of them.
  const size_t characters = length - base;
  // Each field's first character and the one after it, in characters, then
  // (in their order) where those characters start in bytes.
  struct Extent {
    size_t start;
    size_t end;
  };
  std::vector<Extent> fields;
  std::vector<size_t> marks;
  for (size_t entry = kDirectoryStart; entry + 1 < base; entry += kEntryLength) {
    const std::string_view lengthDigits = bytes.substr(entry + kTagLength, kFieldLengthDigits);
    const std::string_view startDigits = bytes.substr(entry + kTagLength + kFieldLengthDigits, kFieldStartDigits);
    if (!AllDigits(lengthDigits) || !AllDigits(startDigits)) return false;
    const auto first = static_cast<size_t>(DigitsValue(startDigits));
    const auto end = first + static_cast<size_t>(DigitsValue(lengthDigits));
    if (end == first || end >= characters) return false;
    fields.push_back({first, end});
    marks.push_back(first);
    marks.push_back(end);
  }
  std::sort(marks.begin(), marks.end());
  marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
  const std::string_view data = bytes.substr(base);
  CharacterWalk walk(data);
  std::vector<size_t> markBytes;
  markBytes.reserve(marks.size());
  for (size_t mark : marks) {
    walk.To(mark);
    markBytes.push_back(walk.byte());
  }
  if (walk.To(SIZE_MAX) || walk.broken() || walk.character() != characters) return false;
  const auto byteOf = [&](size_t character) {
    return markBytes[static_cast<size_t>(std::lower_bound(marks.begin(), marks.end(), character) - marks.begin())];
  };
  for (Extent& field : fields) {
    field = {byteOf(field.start), byteOf(field.end)};
    if (data[field.end - 1] != kFieldTerminator || field.end - field.start > kLongestField) return false;
  }
  if (!repaired) return true;
  std::string& record = *repaired;
  record.assign(bytes);
  PutDigits(record.data(), kLengthDigits, record.size());
  char* entry = record.data() + kDirectoryStart;
  for (const Extent& field : fields) {
    PutDigits(entry + kTagLength, kFieldLengthDigits, field.end - field.start);
    PutDigits(entry + kTagLength + kFieldLengthDigits, kFieldStartDigits, field.start);
    entry += kEntryLength;
  }
  return true;
}

// ---- Reading a run that stops at damage ----------------------------------

// A record that lies whole in the input file's buffer and needs no
// translation is handled where it lies: its pending row refers to it there.
void ReadInPlace(Reading& r, std::string_view whole) {
  PassChars(r.run.input, whole.size());
  HandleRecord(r.run, r.recordNumber, r.run.pending.AddInPlace(whole, r.run.halt));
}

// Any other record is read into a buffer of its own, its length field
// being read already. Lengths above the old 32767 limit are records like any
// other, up to the 99999 the field can hold. The record's text goes into its
// pending row, and the buffer is given an empty one in exchange, ready for
// the next record.
void ReadIntoBuffer(Reading& r, const char (&field)[kLengthDigits], int32_t length) {
  Conversion& run = r.run;
  std::string& record = r.record;
  record.clear();
  record.reserve(static_cast<size_t>(length));
  record.append(field, kLengthDigits);
  if (ReadBlockAppending(run.input, length - kLengthChars, record) != 1) {
    run.halt.code = HaltCode::kShortRecord;
    ReportRecordProblem(run, r.recordNumber, {}, RecordProblem::kShortRecord);
    return;
  }
  HandleRecord(run, r.recordNumber, run.pending.AddSwapping(record, run.halt));
}

// Text ends at a Ctrl-Z. When the reading ended there (between records, or
// inside a record it cut short) and what follows is more than blanks and
// line ends, input is left unread: that is said, and the run ends
// interrupted.
bool CtrlZLeftInputUnread(Conversion& run) {
  if ((run.halt.Halted() && run.halt.code != HaltCode::kShortRecord) || !AtCtrlZ(run.input)) return false;
  const uint64_t offset = ReadOffset(run.input);
  const RestAfterCtrlZ rest = ReadRestAfterCtrlZ(run.input);
  if (rest.blank) return false;
  EmitAndLog(run, Compose(msg::kCtrlZLeftUnread, 1, static_cast<long long>(offset),
                          static_cast<long long>(rest.bytes), kLineEnd));
  ++run.errors;
  return true;
}

// A record whose length field can be looked at in place, and whose
// characters all lie in the input file's buffer untranslated, is read in
// place; any other is read into a buffer of its own. The bytes taken are
// the same either way.
bool ReadStopping(Conversion& run) {
  const int16_t intervening = run.settings.intervening;
  Reading r{run, 0, {}};
  for (;;) {
    run.CheckCancel();
    if (run.halt.Halted()) break;
    char field[kLengthDigits];
    const std::string_view head = PeekPlain(run.input, kLengthChars);
    const bool headInPlace = head.size() == kLengthDigits;
    if (headInPlace)
      std::memcpy(field, head.data(), kLengthDigits);
    else if (ReadBlock(run.input, kLengthChars, field) != 1)
      break;
    if (run.halt.Halted()) break;
    ++r.recordNumber;
    if (!AllDigits({field, kLengthDigits})) {
      EmitAndLog(run, NonNumericMessage(field));
      ++run.errors;
      return true;
    }
    const int32_t length = DigitsValue({field, kLengthDigits});
    if (length <= kLengthChars) break;
    const std::string_view whole = headInPlace ? PeekPlain(run.input, length) : std::string_view();
    // Making room for the record may have moved the buffer; the rows that
    // referred to it have been given copies, or the run halted.
    if (run.halt.Halted()) break;
    if (whole.size() == static_cast<size_t>(length)) {
      ReadInPlace(r, whole);
    } else {
      if (headInPlace) PassChars(run.input, kLengthDigits);
      ReadIntoBuffer(r, field, length);
    }
    if (intervening > 0) SkipChars(run.input, intervening);
  }
  return CtrlZLeftInputUnread(run);
}

// ---- Going on past damage ------------------------------------------------

// The characters of an input read by a run that goes on past damage: as
// text is read, a CR LF pair is one LF, but a lone CR and a Ctrl-Z are
// characters like any other, so that neither ends or splits a record. Its
// characters are read in chunks into a room of fixed size, and the byte
// offset in the file of any of them is known. Rows of the pending table
// may refer to its characters: they are given copies before the
// characters move.
class Window {
 public:
  Window(TextFile* file, PendingTable& pending, Halt& halt) : file_(file), pending_(pending), halt_(halt) {
    chars_.reserve(kRoom);
  }
  ~Window() { pending_.Detach(halt_); }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // At least `count` characters from the reading position (at most
  // kLongestView), or all there are up to the end of the input.
  std::string_view View(size_t count) {
    while (chars_.size() - pos_ < count && !ended_) Fill();
    return std::string_view(chars_).substr(pos_);
  }
  void Pass(size_t count) { pos_ += std::min(count, chars_.size() - pos_); }
  // The byte offset of the next `count` characters when the file holds
  // them as they are (no CR LF pair read as an LF among them).
  std::optional<uint64_t> AsInFile(size_t count) const {
    const auto pair = std::lower_bound(pairs_.begin(), pairs_.end(), pos_);
    if (pair != pairs_.end() && *pair < pos_ + count) return std::nullopt;
    return Offset();
  }
  // The byte offset of the character `at` characters from the reading
  // position: each LF read from a CR LF pair before it counts two.
  uint64_t Offset(size_t at = 0) const {
    const size_t i = pos_ + at;
    return base_ + i + static_cast<size_t>(std::lower_bound(pairs_.begin(), pairs_.end(), i) - pairs_.begin());
  }
  static constexpr size_t kLongestView = size_t{1} << 18;

 private:
  static constexpr size_t kChunk = size_t{1} << 16;
  static constexpr size_t kRoom = kLongestView + kChunk + 1;

  void Fill() {
    if (chars_.size() + kChunk + 1 > kRoom) Compact();
    char raw[kChunk];
    const size_t got = ReadRaw(file_, raw, kChunk);
    if (got == 0) {
      if (cr_) chars_.push_back('\r');
      cr_ = false;
      ended_ = true;
      return;
    }
    size_t i = 0;
    if (cr_) {
      cr_ = false;
      if (raw[0] == '\n') {
        pairs_.push_back(chars_.size());
        chars_.push_back('\n');
        i = 1;
      } else {
        chars_.push_back('\r');
      }
    }
    while (i < got) {
      const void* found = std::memchr(raw + i, '\r', got - i);
      const size_t cr = found ? static_cast<size_t>(static_cast<const char*>(found) - raw) : got;
      chars_.append(raw + i, cr - i);
      if (cr == got) break;
      if (cr + 1 == got) {
        cr_ = true;  // its LF, if any, comes with the next chunk
        break;
      }
      if (raw[cr + 1] == '\n') {
        pairs_.push_back(chars_.size());
        chars_.push_back('\n');
        i = cr + 2;
      } else {
        chars_.push_back('\r');
        i = cr + 1;
      }
    }
  }

  // Drops the characters already passed; rows referring to any character
  // are given their own copies first.
  void Compact() {
    pending_.Detach(halt_);
    const auto passedPairs = std::lower_bound(pairs_.begin(), pairs_.end(), pos_);
    base_ += pos_ + static_cast<size_t>(passedPairs - pairs_.begin());
    pairs_.erase(pairs_.begin(), passedPairs);
    for (size_t& at : pairs_) at -= pos_;
    chars_.erase(0, pos_);
    pos_ = 0;
  }

  TextFile* file_;
  PendingTable& pending_;
  Halt& halt_;
  std::string chars_;
  size_t pos_ = 0;
  uint64_t base_ = 0;          // the byte offset of chars_[0]
  std::vector<size_t> pairs_;  // where chars_ holds an LF that was a CR LF pair
  bool cr_ = false;            // the last chunk ended with a CR
  bool ended_ = false;
};

static_assert(Window::kLongestView > 2 * kLongestRecord);

// How a character passed between records counts: 1 not a blank or a line
// end (so no "old file end"), 2 a Ctrl-Z, 4 stray: more than line ends,
// NULs, blanks and Ctrl-Z.
constexpr uint8_t kNotBlank = 1;
constexpr uint8_t kIsCtrlZ = 2;
constexpr uint8_t kStray = 4;
constexpr auto kPassedKinds = [] {
  std::array<uint8_t, 256> kinds{};
  for (int c = 0; c < 256; ++c) kinds[static_cast<size_t>(c)] = kNotBlank | kStray;
  for (unsigned char c : {' ', '\t', '\r', '\n'}) kinds[c] = 0;
  kinds[0] = kNotBlank;
  kinds[static_cast<unsigned char>(kCtrlZ)] = kIsCtrlZ;
  return kinds;
}();

// Characters passed over between records, or a damaged record's: where
// they start, their first characters, and what kinds they hold.
class Passed {
 public:
  void Add(uint64_t offset, std::string_view chars) {
    if (chars.empty()) return;
    if (!open_) {
      open_ = true;
      offset_ = offset;
    }
    if (quoted_.size() < kQuotedChars) quoted_.append(chars.substr(0, kQuotedChars - quoted_.size()));
    // Once a stray byte is seen (no blank either) nothing more can change.
    if ((kinds_ & kStray) != 0) return;
    uint8_t kinds = kinds_;
    for (char c : chars) kinds |= kPassedKinds[static_cast<unsigned char>(c)];
    kinds_ = kinds;
  }
  bool empty() const { return !open_; }
  uint64_t offset() const { return offset_; }
  const std::string& quoted() const { return quoted_; }
  // A Ctrl-Z, alone or among blanks and line ends: how old files end.
  bool OldFileEnd() const { return (kinds_ & kIsCtrlZ) != 0 && (kinds_ & kNotBlank) == 0; }
  bool Stray() const { return (kinds_ & kStray) != 0; }
  void Clear() { *this = Passed(); }

 private:
  bool open_ = false;
  uint64_t offset_ = 0;
  std::string quoted_;
  uint8_t kinds_ = 0;
};

// Whether a record can start at `at` among characters that are no record:
// five digits giving a length whose characters all lie among those seen and
// end on the record's first record terminator (`terminator`, the first at
// or after `at`; npos for none among them), with a leader whose base
// address lies within the record, just after a directory of whole entries
// and its field terminator. Asking that much of it keeps digits among stray
// bytes, or a record's own, from being taken for a record that would
// swallow the real one after it. A record whose lengths count characters
// passes when, through its first record terminator, it would be repaired as
// it is read.
bool RecordCanStartAt(std::string_view chars, size_t at, size_t terminator) {
  constexpr size_t kBaseEnd = kBaseAddressAt + kBaseAddressDigits;
  if (terminator == std::string_view::npos || terminator - at + 1 < kBaseEnd) return false;
  const std::string_view rest = chars.substr(at, terminator - at + 1);
  if (!AllDigits(rest.substr(0, kLengthDigits)) || !AllDigits(rest.substr(kBaseAddressAt, kBaseAddressDigits)))
    return false;
  const auto length = static_cast<size_t>(DigitsValue(rest.substr(0, kLengthDigits)));
  const auto base = static_cast<size_t>(DigitsValue(rest.substr(kBaseAddressAt, kBaseAddressDigits)));
  if (length > rest.size() || base <= kLeaderLength || base >= length) return false;
  if ((base - kLeaderLength - 1) % kEntryLength != 0 || rest[base - 1] != kFieldTerminator) return false;
  if (length == rest.size()) return true;
  return CountBytesForCharacters(rest, length, nullptr);
}

// Whether a damaged record can start at `at` among stray bytes: a leader
// whose five length digits and base address make sense, and a directory
// of whole entries ending on its field terminator, whatever its length and
// terminator. Such a record after stray bytes is reported as damaged, not
// passed over with them.
bool LeaderCanStartAt(std::string_view chars, size_t at) {
  const std::string_view rest = chars.substr(at);
  if (rest.size() < kLeaderLength || !AllDigits(rest.substr(0, kLengthDigits)) ||
      !AllDigits(rest.substr(kBaseAddressAt, kBaseAddressDigits)))
    return false;
  const auto length = static_cast<size_t>(DigitsValue(rest.substr(0, kLengthDigits)));
  const auto base = static_cast<size_t>(DigitsValue(rest.substr(kBaseAddressAt, kBaseAddressDigits)));
  return base > kLeaderLength && base < length && base <= rest.size() &&
         (base - kLeaderLength - 1) % kEntryLength == 0 && rest[base - 1] == kFieldTerminator;
}

// The first decimal digit among chars[at] to chars[end - 1]; `end` when
// there is none. Eight characters at a time: XOR with '0' makes a digit a
// byte below 10, which borrows in b - 10 with its high bit clear (for
// telling whether any byte of a word does, the test is exact).
size_t NextDigit(std::string_view chars, size_t at, size_t end) {
  constexpr uint64_t kZeros = 0x3030303030303030ULL;
  constexpr uint64_t kTens = 0x0A0A0A0A0A0A0A0AULL;
  constexpr uint64_t kHighs = 0x8080808080808080ULL;
  for (; end - at >= 8; at += 8) {
    uint64_t word;
    std::memcpy(&word, chars.data() + at, 8);
    word ^= kZeros;
    if (((word - kTens) & ~word & kHighs) != 0) break;
  }
  while (at < end && !ascii::IsDigit(chars[at])) ++at;
  return at;
}

// Reads a run that goes on past damage. At a record boundary (the start,
// after a record or a damaged record's terminator, and after nothing but
// line ends, NULs, blanks and Ctrl-Z from one) five digits are read as a
// record is: its length must end on its first record terminator, or its
// lengths count characters and are repaired. A record that is neither is
// damaged: it ends at the first place inside it where a record can start
// (see RecordCanStartAt), or through its first record terminator, and is
// reported once with its offset and length. Anything else is passed up to
// the next place where a record, or a damaged one (see LeaderCanStartAt),
// can start, and noted once in the log (a warning when it holds more than
// line ends, NULs, blanks and Ctrl-Z); or up to a record terminator, which
// makes it a damaged record of its own.
// Each character is looked at a bounded number of times.
class GoingOn {
 public:
  explicit GoingOn(Conversion& run) : run_(run), window_(run.input, run.pending, run.halt) {}

  void Read() {
    // Each turn starts at a boundary: Scan stops only where a record (or a
    // damaged one) can start, after a record terminator, or at the end.
    for (;;) {
      run_.CheckCancel();
      if (run_.halt.Halted()) break;
      const std::string_view chars = window_.View(kLongestRecord + 1);
      if (chars.empty()) break;
      size_t blank = 0;
      while (blank < chars.size() && (kPassedKinds[static_cast<unsigned char>(chars[blank])] & kStray) == 0)
        ++blank;
      if (blank > 0) {
        passed_.Add(window_.Offset(), chars.substr(0, blank));
        window_.Pass(blank);
        continue;
      }
      if (chars.size() >= kLengthDigits && AllDigits(chars.substr(0, kLengthDigits))) {
        EndPassed(false);
        ReadAtBoundary(chars);
        continue;
      }
      const Stop stop = Scan(passed_, true);
      if (stop == Stop::kTerminator) {
        // Bytes that run into a terminator before a record starts: a
        // damaged record of their own.
        ++recordNumber_;
        ReportDamaged(passed_);
        passed_.Clear();
        SkipIntervening();
      } else if (stop == Stop::kRecordStart) {
        EndPassed(false);
      }
    }
    EndPassed(true);
    // A run that found nothing but bytes that start no record read nothing:
    // no success.
    if (recordNumber_ == 0 && noted_ && !run_.halt.Halted()) {
      EmitAndLog(run_, Compose(msg::kNoRecords, kLineEnd));
      ++run_.errors;
    }
  }

 private:
  enum class Stop { kRecordStart, kTerminator, kEnd };

  // Passes characters, adding them to `span`, up to the first place where a
  // record (or with `leaders` a damaged one) can start, or through the
  // first record terminator, or to the end of the input; says which.
  Stop Scan(Passed& span, bool leaders) {
    for (;;) {
      run_.CheckCancel();
      if (run_.halt.Halted()) return Stop::kEnd;
      const std::string_view chars = window_.View(Window::kLongestView);
      if (chars.empty()) return Stop::kEnd;
      // A place is judged with the longest record's worth after it, or all
      // there is.
      const bool all = chars.size() < Window::kLongestView;
      const size_t judged = all ? chars.size() : chars.size() - kLongestRecord;
      const size_t terminator = chars.find(kRecordTerminator);
      const size_t end = std::min(judged, terminator);
      size_t at = 0;
      const auto starts = [&](size_t place) {
        return (leaders && LeaderCanStartAt(chars, place)) || RecordCanStartAt(chars, place, terminator);
      };
      for (; at < end; ++at) {
        at = NextDigit(chars, at, end);
        if (at < end && starts(at)) break;
      }
      if (at < end) {
        span.Add(window_.Offset(), chars.substr(0, at));
        window_.Pass(at);
        return Stop::kRecordStart;
      }
      if (terminator < judged) {
        span.Add(window_.Offset(), chars.substr(0, terminator + 1));
        window_.Pass(terminator + 1);
        return Stop::kTerminator;
      }
      span.Add(window_.Offset(), chars.substr(0, judged));
      window_.Pass(judged);
      if (all) return Stop::kEnd;
    }
  }

  // Five digits at a boundary, the first of `chars` (which hold the longest
  // record's worth, or all there is).
  void ReadAtBoundary(std::string_view chars) {
    const uint64_t offset = window_.Offset();
    const auto length = static_cast<size_t>(DigitsValue(chars.substr(0, kLengthDigits)));
    const size_t terminator = chars.find(kRecordTerminator);
    ++recordNumber_;
    if (length > kLengthDigits && terminator == length - 1) {
      run_.recordInFile = window_.AsInFile(length);
      window_.Pass(length);
      HandleRecord(run_, recordNumber_, run_.pending.AddInPlace(chars.substr(0, length), run_.halt));
      run_.recordInFile.reset();
      SkipIntervening();
      return;
    }
    // One whose lengths count characters reads on through its terminator.
    if (length > kLengthDigits && terminator != std::string_view::npos && terminator >= length &&
        terminator < kLongestRecord && CountBytesForCharacters(chars.substr(0, terminator + 1), length, &record_)) {
      window_.Pass(terminator + 1);
      ReportRepairedRecord(run_, recordNumber_, offset, record_);
      HandleRecord(run_, recordNumber_, run_.pending.AddSwapping(record_, run_.halt));
      SkipIntervening();
      return;
    }
    // Damaged: up to the first place after its start where a record can
    // start, or through its first terminator.
    Passed damaged;
    damaged.Add(offset, chars.substr(0, 1));
    window_.Pass(1);
    const Stop stop = Scan(damaged, false);
    ReportDamaged(damaged);
    if (stop == Stop::kTerminator) SkipIntervening();
  }

  void ReportDamaged(const Passed& damaged) {
    ReportDamagedRecord(run_, recordNumber_, damaged.offset(), window_.Offset() - damaged.offset(),
                        damaged.quoted());
  }

  // What was passed between records, once a record start or the end of the
  // input is reached: noted once, with where it lies and how many bytes it
  // holds; a warning when it holds more than line ends, NULs, blanks and
  // Ctrl-Z. A Ctrl-Z at the end of the file, as old files have, is no news.
  void EndPassed(bool atEnd) {
    if (passed_.empty()) return;
    if (!(atEnd && passed_.OldFileEnd())) {
      noted_ = true;
      if (run_.log) {
        const uint64_t bytes = window_.Offset() - passed_.offset();
        WriteText(run_.log, Compose(msg::kBytesSkipped, static_cast<long long>(bytes),
                                    static_cast<long long>(passed_.offset()), "\n\n"));
      }
      if (passed_.Stray()) ++run_.warnings;
    }
    passed_.Clear();
  }

  void SkipIntervening() {
    const int16_t intervening = run_.settings.intervening;
    if (intervening <= 0) return;
    window_.View(static_cast<size_t>(intervening));
    window_.Pass(static_cast<size_t>(intervening));
  }

  Conversion& run_;
  Window window_;
  Passed passed_;            // between records, since the last one
  std::string record_;       // a record repaired
  int32_t recordNumber_ = 0;
  bool noted_ = false;       // bytes between records were noted
};

}  // namespace

bool ReadRecords(Conversion& run) {
  if (!run.settings.recover) return ReadStopping(run);
  GoingOn(run).Read();
  return false;
}

}  // namespace zeb
