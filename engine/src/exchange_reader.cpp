#include "exchange_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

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
// How much the search for the next record start sees at once: more than
// the longest record, within the input file's buffer.
constexpr int32_t kLookAhead = int32_t{1} << 17;
static_assert(static_cast<size_t>(kLookAhead) <= kFileBufferSize);
static_assert(static_cast<size_t>(kLookAhead) > kLongestRecord);

constexpr char kCtrlZ = 26;

// The five characters as the message shows them: each widened as a signed
// character, so a byte from 0x80 up prints as ffffff80 and on.
std::string NonNumericMessage(const char (&field)[kLengthDigits]) {
  auto shown = [&](int i) { return static_cast<unsigned>(static_cast<int32_t>(static_cast<signed char>(field[i]))); };
  return Compose(msg::kNonNumericLength, shown(0), shown(1), shown(2), shown(3), shown(4), kLineEnd, kLineEnd);
}

// The run being read and the number of its last record.
struct Reading {
  Conversion& run;
  int32_t recordNumber = 0;
  std::string record;  // the buffer a record is read into when not in place
};

// ---- Reading a record --------------------------------------------------

// A damaged record whose first characters `seen` (from its first length
// character on) have been read, up to its record terminator when `ended`:
// otherwise the input is passed to just after the next one, or to its end.
// The record is reported as starting at byte `offset`.
void SkipDamaged(Conversion& run, int32_t recordNumber, uint64_t offset, std::string seen, bool ended) {
  if (seen.size() > kQuotedChars) seen.resize(kQuotedChars);
  if (!ended) SkipThrough(run.input, kRecordTerminator, seen, kQuotedChars);
  ReportDamagedRecord(run, recordNumber, offset, seen);
}

// The same for a damaged record whose first characters `seen` still lie
// unread where the input file's buffer holds them: it ends at the first
// record terminator among them, if there is one.
void SkipDamagedInPlace(Conversion& run, int32_t recordNumber, uint64_t offset, std::string_view seen) {
  const size_t terminator = seen.find(kRecordTerminator);
  const bool ended = terminator != std::string_view::npos;
  if (ended) seen = seen.substr(0, terminator + 1);
  // A copy: passing the characters lets the buffer move.
  std::string quoted(seen.substr(0, kQuotedChars));
  PassChars(run.input, seen.size());
  SkipDamaged(run, recordNumber, offset, std::move(quoted), ended);
}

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
bool CountBytesForCharacters(std::string& record, size_t length) {
  const std::string_view bytes = record;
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
  PutDigits(record.data(), kLengthDigits, record.size());
  char* entry = record.data() + kDirectoryStart;
  for (const Extent& field : fields) {
    PutDigits(entry + kTagLength, kFieldLengthDigits, field.end - field.start);
    PutDigits(entry + kTagLength + kFieldLengthDigits, kFieldStartDigits, field.start);
    entry += kEntryLength;
  }
  return true;
}

// A record of a run going on past damage whose first `length` characters,
// read into the reading's buffer already, hold no record terminator. It is
// read on through its terminator, up to the longest record's length: when
// its lengths count characters it is rewritten to count bytes, logged, and
// handled as any other; otherwise it is the damaged record it was.
void ReadOnCountedInCharacters(Reading& r, uint64_t offset, int32_t length) {
  Conversion& run = r.run;
  std::string& record = r.record;
  if (record.size() < kLongestRecord)
    ReadThrough(run.input, static_cast<int32_t>(kLongestRecord - record.size()), kRecordTerminator, record);
  const bool ended = record.back() == kRecordTerminator;
  if (ended && CountBytesForCharacters(record, static_cast<size_t>(length))) {
    ReportRepairedRecord(run, r.recordNumber, offset, record);
    HandleRecord(run, r.recordNumber, run.pending.AddSwapping(record, run.halt));
    return;
  }
  SkipDamaged(run, r.recordNumber, offset, record.substr(0, kQuotedChars), ended);
}

// A record that lies whole in the input file's buffer and needs no
// translation is handled where it lies: its pending row refers to it there.
void ReadInPlace(Reading& r, uint64_t offset, std::string_view whole) {
  Conversion& run = r.run;
  // A record ends at its first terminator, wherever it is read. One without
  // a terminator may count its lengths in characters.
  const size_t terminator = run.settings.recover ? whole.find(kRecordTerminator) : whole.size() - 1;
  if (terminator != whole.size() - 1) {
    if (terminator != std::string_view::npos) {
      SkipDamagedInPlace(run, r.recordNumber, offset, whole);
      return;
    }
    r.record.assign(whole);
    PassChars(run.input, whole.size());
    ReadOnCountedInCharacters(r, offset, static_cast<int32_t>(whole.size()));
    return;
  }
  PassChars(run.input, whole.size());
  HandleRecord(run, r.recordNumber, run.pending.AddInPlace(whole, run.halt));
}

// Any other record is read into a buffer of its own, its length field
// being read already. Lengths above the old 32767 limit are records like any
// other, up to the 99999 the field can hold. The record's text goes into its
// pending row, and the buffer is given an empty one in exchange, ready for
// the next record. A run that goes on past damaged records reads no further
// than a record terminator, so that a record that ends before its length
// says loses nothing of the next one.
void ReadIntoBuffer(Reading& r, uint64_t offset, const char (&field)[kLengthDigits], int32_t length) {
  Conversion& run = r.run;
  std::string& record = r.record;
  record.clear();
  record.reserve(static_cast<size_t>(length));
  record.append(field, kLengthDigits);
  if (run.settings.recover) {
    ReadThrough(run.input, length - kLengthChars, kRecordTerminator, record);
    const bool ended = record.back() == kRecordTerminator;
    if (record.size() == static_cast<size_t>(length) && !ended) {
      ReadOnCountedInCharacters(r, offset, length);
      return;
    }
    if (record.size() != static_cast<size_t>(length) || !ended) {
      SkipDamaged(run, r.recordNumber, offset, record.substr(0, kQuotedChars), ended);
      return;
    }
  } else if (ReadBlockAppending(run.input, length - kLengthChars, record) != 1) {
    run.halt.code = HaltCode::kShortRecord;
    ReportRecordProblem(run, r.recordNumber, {}, RecordProblem::kShortRecord, offset);
    return;
  }
  HandleRecord(run, r.recordNumber, run.pending.AddSwapping(record, run.halt));
}

// ---- Going on past damage: where the next record starts -----------------

// Whether the characters at a record boundary begin as a record does, with
// five digits: then they are a record, or a damaged one.
bool LikeARecord(std::string_view chars) {
  return chars.size() >= kLengthDigits && AllDigits(chars.substr(0, kLengthDigits));
}

// Whether a record can start at `at`, among characters that are no record:
// five digits giving a length whose characters all lie among those seen
// (untranslated: no CR or Ctrl-Z among them) and end on the record's first
// record terminator, with a leader whose base address lies within the
// record, just after a directory of whole entries and its field terminator.
// Asking that much of it keeps digits among stray bytes, or a record's own,
// from being taken for a record that would swallow the real one after it.
// A record whose lengths count characters passes when, through its first
// record terminator, it would be repaired as it is read.
bool RecordCanStartAt(std::string_view chars, size_t at) {
  constexpr size_t kBaseEnd = kBaseAddressAt + kBaseAddressDigits;
  const std::string_view rest = chars.substr(at);
  if (rest.size() < kBaseEnd || !ascii::IsDigit(rest[0])) return false;
  const std::string_view lengthDigits = rest.substr(0, kLengthDigits);
  const std::string_view baseDigits = rest.substr(kBaseAddressAt, kBaseAddressDigits);
  if (!AllDigits(lengthDigits) || !AllDigits(baseDigits)) return false;
  const auto length = static_cast<size_t>(DigitsValue(lengthDigits));
  const auto base = static_cast<size_t>(DigitsValue(baseDigits));
  if (length > rest.size() || base <= kLeaderLength || base >= length) return false;
  const size_t terminator = rest.find(kRecordTerminator);
  if (terminator == length - 1)
    return (base - kLeaderLength - 1) % kEntryLength == 0 && rest[base - 1] == kFieldTerminator;
  if (terminator < length || terminator == std::string_view::npos) return false;
  std::string record(rest.substr(0, terminator + 1));
  return CountBytesForCharacters(record, length);
}

// Characters passed over while looking for the next record start.
class Passed {
 public:
  void Add(uint64_t offset, std::string_view chars) {
    if (chars.empty()) return;
    if (!open_) {
      open_ = true;
      offset_ = offset;
    }
    quoted_.append(chars.substr(0, kQuotedChars - std::min(kQuotedChars, quoted_.size())));
    for (char c : chars) {
      blank_ = blank_ && (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == kCtrlZ);
      ctrlZ_ = ctrlZ_ || c == kCtrlZ;
    }
  }
  bool empty() const { return !open_; }
  uint64_t offset() const { return offset_; }
  const std::string& quoted() const { return quoted_; }
  // A Ctrl-Z, alone or among blanks and line ends: how old files end.
  bool OldFileEnd() const { return ctrlZ_ && blank_; }
  void Clear() { *this = Passed(); }

 private:
  bool open_ = false;
  uint64_t offset_ = 0;
  std::string quoted_;
  bool blank_ = true;
  bool ctrlZ_ = false;
};

// What was passed over without meeting a record terminator, once a record
// start or the end of the input is reached: bytes that start no record,
// which the log notes once, with where they lie and how many they are. A
// Ctrl-Z at the end of the file, as old files have, is no news.
void EndPassed(Reading& r, Passed& passed, bool atEnd) {
  if (passed.empty()) return;
  Conversion& run = r.run;
  if (!(atEnd && passed.OldFileEnd()) && run.log) {
    const uint64_t bytes = ReadOffset(run.input) - passed.offset();
    WriteText(run.log, Compose(msg::kBytesSkipped, static_cast<long long>(bytes),
                               static_cast<long long>(passed.offset()), "\n\n"));
  }
  passed.Clear();
}

// Passes whatever lies between the records of a run that goes on past
// damage, up to where the next record can start; false when the input ends
// first, or the run must stop. At a record boundary (the run's start, after
// a record and its intervening characters) five digits begin a record (or a
// damaged one, which the reading finds); anything else is passed up to the
// next place where a record can start. What is passed is a damaged record
// when it runs to a record terminator first (reported, and a boundary
// follows it), and otherwise noted as it ends. A Ctrl-Z is passed like any
// other character.
bool SkipToRecordStart(Reading& r) {
  Conversion& run = r.run;
  Passed passed;
  bool boundary = true;
  for (;;) {
    run.CheckCancel();
    const std::string_view chars = PeekPlain(run.input, kLookAhead);
    if (run.halt.Halted()) return false;
    const uint64_t at = ReadOffset(run.input);
    if (chars.empty()) {
      // A CR, a Ctrl-Z, or the end of the input.
      char c = kCtrlZ;
      if (AtCtrlZ(run.input)) {
        PassCtrlZ(run.input);
      } else if (ReadUpTo(run.input, 1, &c) != 1) {
        EndPassed(r, passed, true);
        return false;
      }
      passed.Add(at, {&c, 1});
      boundary = false;
      continue;
    }
    if (boundary && LikeARecord(chars)) return true;
    // A full view keeps the longest record's worth for the next look: a
    // record that starts there may reach past it.
    const size_t seen = static_cast<size_t>(kLookAhead) == chars.size() ? chars.size() - kLongestRecord : chars.size();
    const size_t terminator = chars.find(kRecordTerminator);
    const size_t end = std::min(seen, terminator);
    size_t start = 0;
    while (start < end && !RecordCanStartAt(chars, start)) ++start;
    if (start < end) {
      passed.Add(at, chars.substr(0, start));
      PassChars(run.input, start);
      EndPassed(r, passed, false);
      return true;
    }
    if (terminator < seen) {
      passed.Add(at, chars.substr(0, terminator + 1));
      PassChars(run.input, terminator + 1);
      ReportDamagedRecord(run, ++r.recordNumber, passed.offset(), passed.quoted());
      passed.Clear();
      if (run.settings.intervening > 0) SkipChars(run.input, run.settings.intervening);
      boundary = true;
      continue;
    }
    passed.Add(at, chars.substr(0, seen));
    PassChars(run.input, seen);
    boundary = false;
  }
}

// ---- The end of the input ------------------------------------------------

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

}  // namespace

// A record whose length field can be looked at in place, and whose
// characters all lie in the input file's buffer untranslated, is read in
// place; any other is read into a buffer of its own. The bytes taken are
// the same either way. A run that goes on past damaged records first passes
// whatever lies before the next record start.
bool ReadRecords(Conversion& run) {
  const int16_t intervening = run.settings.intervening;
  Reading r{run, 0, {}};
  for (;;) {
    run.CheckCancel();
    if (run.halt.Halted()) break;
    if (run.settings.recover && !SkipToRecordStart(r)) break;
    const uint64_t offset = ReadOffset(run.input);
    run.recordOffset = offset;
    char field[kLengthDigits];
    const std::string_view head = PeekPlain(run.input, kLengthChars);
    const bool headInPlace = head.size() == kLengthDigits;
    if (headInPlace)
      std::memcpy(field, head.data(), kLengthDigits);
    else if (ReadBlock(run.input, kLengthChars, field) != 1)
      break;
    if (run.halt.Halted()) break;
    ++r.recordNumber;
    // Going on past damage, a record start has five digits: only a run that
    // stops at damage meets anything else here.
    if (!AllDigits({field, kLengthDigits})) {
      EmitAndLog(run, NonNumericMessage(field));
      ++run.errors;
      return true;
    }
    const int32_t length = DigitsValue({field, kLengthDigits});
    if (length <= kLengthChars && !run.settings.recover) break;
    if (length <= kLengthChars) {
      // Going on, such a length marks a damaged record.
      if (headInPlace)
        SkipDamagedInPlace(run, r.recordNumber, offset, head);
      else
        SkipDamaged(run, r.recordNumber, offset, std::string(field, kLengthDigits), false);
      if (intervening > 0) SkipChars(run.input, intervening);
      continue;
    }
    const std::string_view whole = headInPlace ? PeekPlain(run.input, length) : std::string_view();
    // Making room for the record may have moved the buffer; the rows that
    // referred to it have been given copies, or the run halted.
    if (run.halt.Halted()) break;
    if (whole.size() == static_cast<size_t>(length)) {
      ReadInPlace(r, offset, whole);
    } else {
      if (headInPlace) PassChars(run.input, kLengthDigits);
      ReadIntoBuffer(r, offset, field, length);
    }
    if (intervening > 0) SkipChars(run.input, intervening);
  }
  return CtrlZLeftInputUnread(run);
}

}  // namespace zeb
