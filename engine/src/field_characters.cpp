#include "field_characters.h"

#include <algorithm>
#include <bit>
#include <functional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "record.h"

namespace zeb {

namespace {

constexpr size_t kLeader09 = 9;

}  // namespace

bool ReadsAsItStands(std::string_view text) {
  using namespace charset::word;
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    const uint64_t w = Load(text.data() + i);
    if (HasHigh(w) || HasByte(w, 0x1b) || HasByte(w, '&')) return false;
  }
  return std::none_of(text.begin() + static_cast<std::ptrdiff_t>(i), text.end(),
                      [](char c) { return static_cast<unsigned char>(c) >= 0x80 || c == '\x1b' || c == '&'; });
}

namespace {

// Whether a byte is plain between terminators: it reads as it stands, and
// it is no control character but the subfield delimiter, so that a
// terminator is found too.
bool IsPlainByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= kSubfieldDelimiter && b < 0x80 && c != '&';
}

#if defined(__SSE2__)
// Bit i set when byte i of the sixteen at `at` is not plain. As signed
// bytes, those from 0x80 on are below 0.
unsigned NotPlainBits(const char* at) {
  const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i hit = _mm_or_si128(_mm_cmplt_epi8(chunk, _mm_set1_epi8(kSubfieldDelimiter)),
                                   _mm_cmpeq_epi8(chunk, _mm_set1_epi8('&')));
  return static_cast<unsigned>(_mm_movemask_epi8(hit));
}
#endif

// Where the first byte of text[from, to) that is not plain stands; `to`
// when all are. Most fields are short: such a field is looked at as the
// sixteen bytes that end where it ends, those before it left out, and a
// longer one ends the same way, so that no byte is looked at alone.
size_t FirstNotPlain(std::string_view text, size_t from, size_t to) {
  size_t i = from;
#if defined(__SSE2__)
  constexpr size_t kChunk = 16;
  if (to >= kChunk) {
    for (; i + kChunk <= to; i += kChunk)
      if (const unsigned bits = NotPlainBits(text.data() + i)) return i + static_cast<size_t>(std::countr_zero(bits));
    if (i == to) return to;
    const size_t last = to - kChunk;
    const unsigned bits = NotPlainBits(text.data() + last) >> (i - last);
    return bits != 0 ? i + static_cast<size_t>(std::countr_zero(bits)) : to;
  }
#endif
  using namespace charset::word;
  for (; i + 8 <= to; i += 8) {
    const uint64_t w = Load(text.data() + i);
    if (HasBelowOrHigh(w, kSubfieldDelimiter) || HasByte(w, '&')) break;
  }
  const auto begin = text.begin();
  return static_cast<size_t>(std::find_if_not(begin + static_cast<std::ptrdiff_t>(i),
                                              begin + static_cast<std::ptrdiff_t>(to), IsPlainByte) -
                             begin);
}

}  // namespace

namespace {

// Where the directory puts the field's terminator, if it is one there; else
// the record's size.
size_t DirectoryEnd(std::string_view record, size_t from, int32_t length) {
  if (length > 0 && from + static_cast<size_t>(length) <= record.size() &&
      IsTerminator(record[from + static_cast<size_t>(length) - 1]))
    return from + static_cast<size_t>(length) - 1;
  return record.size();
}

// The span of a field whose bytes before `first` are plain, and whose first
// terminator from there on is at `end`.
FieldSpan SpanFrom(std::string_view record, size_t from, size_t last, size_t first, size_t end) {
  // Ending where the directory says, the field holds a character that is not
  // plain (converting a field that is plain only costs time).
  const bool plain = end != last && ReadsAsItStands(record.substr(first, end - first));
  return {end == record.size() ? end : end + 1, plain, first - from};
}

}  // namespace

FieldSpan ScanField(std::string_view record, size_t from, int32_t length) {
  const size_t last = DirectoryEnd(record, from, length);
  size_t first = std::min(from, record.size());
  if (last < record.size()) {
    first = FirstNotPlain(record, from, last);
    if (first == last) return {last + 1, true, last - from};
  }
  return SpanFrom(record, from, last, first, charset::FindEither(record, first, kFieldTerminator, kRecordTerminator));
}

FieldSpan ScanFieldFrom(std::string_view record, size_t from, int32_t length, size_t notPlain, size_t terminator) {
  return SpanFrom(record, from, DirectoryEnd(record, from, length), notPlain, terminator);
}

RecordEncoding EncodingOf(std::string_view record, bool fromXml, std::string_view field) {
  if (fromXml || (record.size() > kLeader09 && record[kLeader09] == 'a')) return RecordEncoding::kUtf8;
  // A field of the record that starts after an ASCII byte starts a character
  // in a record that is UTF-8 up to it. Most MARC-8 fields with letters
  // beyond ASCII are not UTF-8 at their first such letter.
  // Its first character is looked at, which in a field that needs reading
  // is most often one beyond ASCII.
  const auto within = [&](const char* at) {
    return std::less_equal<const char*>()(record.data(), at) &&
           std::less_equal<const char*>()(at, record.data() + record.size());
  };
  if (!field.empty() && static_cast<unsigned char>(field[0]) >= 0x80 && within(field.data()) &&
      within(field.data() + field.size()) &&
      (field.data() == record.data() || static_cast<unsigned char>(field.data()[-1]) < 0x80) &&
      charset::StartsBrokenUtf8(field))
    return RecordEncoding::kMarc8;
  return charset::IsMultiByteUtf8(record) ? RecordEncoding::kUtf8Mislabelled : RecordEncoding::kMarc8;
}

std::string_view FieldCharacters::Field(std::string_view field, bool control, size_t from, size_t plain) {
  unreadable_ = 0;
  lost_ = 0;
  valuesKnown_ = false;
  from = std::min(from, field.size());
  plain = std::clamp(plain, from, field.size());
  if (output_ == OutputCharset::kAsRead) return field.substr(from);
  // The byte at `plain` is most often one that settles it.
  if (const auto b = plain < field.size() ? static_cast<unsigned char>(field[plain]) : 0;
      b < 0x80 && b != 0x1B && b != '&' && ReadsAsItStands(field.substr(plain)))
    return field.substr(from);
  field_.clear();
  values_.clear();
  charset::Marc8Decoder decoder(&composed_);
  if (control) {
    AppendValue(field, decoder);
    return field_;
  }
  // Indicators, then each delimiter and code as they stand and the value
  // after them converted, up to a terminator, which ends the field. The
  // subfields before `from` read as they stand, and leave the decoder as at
  // the field's start.
  // The subfields with a value are noted as they are written, unless a
  // code is itself a delimiter: only a scan of the text says what that
  // gives.
  DelimiterScan places(field, from);
  size_t at = places.Next();
  if (at > from) field_.append(field.substr(from, at - from));
  valuesKnown_ = true;
  while (at < field.size() && field[at] == kSubfieldDelimiter) {
    const size_t value = std::min(at + 2, field.size());
    field_.append(field.substr(at, value - at));
    size_t end = places.Next();
    while (end < value) end = places.Next();  // a code that is itself a delimiter
    const size_t start = field_.size();
    AppendValue(field.substr(value, end - value), decoder);
    if (value == at + 2) {
      valuesKnown_ = valuesKnown_ && !IsDelimiter(field[at + 1]);
      if (field_.size() > start) values_.push_back({field[at + 1], start, field_.size() - start});
    }
    at = end;
  }
  reachedEnd_ = at >= field.size();
  field_.append(field.substr(at));
  return field_;
}

[[gnu::always_inline]] inline void FieldCharacters::AppendValue(std::string_view value, charset::Marc8Decoder& decoder) {
  // MARC-8 to UTF-8 is decoded straight into the field: the decoder copies
  // plain text as it goes. Otherwise plain text (in MARC-8 with ASCII in G0)
  // is the same in every setting.
  const bool direct = encoding_ == RecordEncoding::kMarc8 && output_ == OutputCharset::kUtf8;
  if (!direct && (encoding_ != RecordEncoding::kMarc8 || decoder.AsciiInG0()) && ReadsAsItStands(value)) {
    field_.append(value);
    return;
  }
  std::string& text = direct ? field_ : value_;
  if (!direct) value_.clear();
  const size_t start = text.size();
  bool normalize = true;
  if (encoding_ == RecordEncoding::kMarc8) {
    unreadable_ += decoder.Decode(value, text);
    normalize = decoder.NeedsNfc();
  } else {
    unreadable_ += charset::CheckUtf8(value, text);
  }
  if (normalize) charset::ToNfc(text, start);  // without memory for it, the text stays as decoded
  if (output_ == OutputCharset::kCp1252) lost_ += charset::Utf8ToCp1252(value_, field_);
  if (!direct && output_ == OutputCharset::kUtf8) field_.append(value_);
}

}  // namespace zeb
