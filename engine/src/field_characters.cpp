#include "field_characters.h"

#include <algorithm>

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

// ReadsAsItStands, and no control character but the subfield delimiter: a
// terminator within the text is found too.
bool PlainBetweenTerminators(std::string_view text) {
  using namespace charset::word;
  size_t i = 0;
#if defined(__SSE2__)
  // Sixteen at a time: as signed bytes, those from 0x80 on are below 0.
  const __m128i below = _mm_set1_epi8(kSubfieldDelimiter);
  const __m128i ampersand = _mm_set1_epi8('&');
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    if (_mm_movemask_epi8(_mm_or_si128(_mm_cmplt_epi8(chunk, below), _mm_cmpeq_epi8(chunk, ampersand))) != 0)
      return false;
  }
#endif
  for (; i + 8 <= text.size(); i += 8) {
    const uint64_t w = Load(text.data() + i);
    if (HasBelowOrHigh(w, kSubfieldDelimiter) || HasByte(w, '&')) return false;
  }
  return std::none_of(text.begin() + static_cast<std::ptrdiff_t>(i), text.end(), [](char c) {
    return static_cast<unsigned char>(c) >= 0x80 || static_cast<unsigned char>(c) < kSubfieldDelimiter || c == '&';
  });
}

bool IsTerminator(char c) { return c == kFieldTerminator || c == kRecordTerminator; }

}  // namespace

FieldSpan ScanField(std::string_view record, size_t from, int32_t length) {
  size_t last = record.size();  // where the directory puts the terminator, if it is one
  if (length > 0 && from + static_cast<size_t>(length) <= record.size() &&
      IsTerminator(record[from + static_cast<size_t>(length) - 1])) {
    last = from + static_cast<size_t>(length) - 1;
    if (PlainBetweenTerminators(record.substr(from, last - from))) return {last + 1, true};
  }
  const size_t end = charset::FindEither(record, from, kFieldTerminator, kRecordTerminator);
  // Ending where the directory says, the field holds a character that is not
  // plain (converting a field that is plain only costs time).
  const bool plain = end != last && ReadsAsItStands(record.substr(from, end - from));
  return {end == record.size() ? end : end + 1, plain};
}

RecordEncoding EncodingOf(std::string_view record, bool fromXml) {
  if (fromXml || (record.size() > kLeader09 && record[kLeader09] == 'a')) return RecordEncoding::kUtf8;
  return charset::IsMultiByteUtf8(record) ? RecordEncoding::kUtf8Mislabelled : RecordEncoding::kMarc8;
}

std::string_view FieldCharacters::Field(std::string_view field, bool control) {
  unreadable_ = 0;
  lost_ = 0;
  if (output_ == OutputCharset::kAsRead || ReadsAsItStands(field)) return field;
  field_.clear();
  charset::Marc8Decoder decoder;
  if (control) {
    AppendValue(field, decoder);
    return field_;
  }
  // Indicators, then each delimiter and code as they stand and the value
  // after them converted, up to a terminator, which ends the field.
  size_t at = std::find_if(field.begin(), field.end(), IsDelimiter) - field.begin();
  field_.append(field.substr(0, at));
  while (at < field.size() && field[at] == kSubfieldDelimiter) {
    const size_t value = std::min(at + 2, field.size());
    field_.append(field.substr(at, value - at));
    const size_t end = std::find_if(field.begin() + static_cast<std::ptrdiff_t>(value), field.end(), IsDelimiter) -
                       field.begin();
    AppendValue(field.substr(value, end - value), decoder);
    at = end;
  }
  field_.append(field.substr(at));
  return field_;
}

void FieldCharacters::AppendValue(std::string_view value, charset::Marc8Decoder& decoder) {
  // Plain text (in MARC-8 with ASCII in G0) is the same in every setting.
  if ((encoding_ != RecordEncoding::kMarc8 || decoder.AsciiInG0()) && ReadsAsItStands(value)) {
    field_.append(value);
    return;
  }
  value_.clear();
  bool normalize = true;
  if (encoding_ == RecordEncoding::kMarc8) {
    unreadable_ += decoder.Decode(value, value_);
    normalize = decoder.NeedsNfc();
  } else {
    unreadable_ += charset::CheckUtf8(value, value_);
  }
  if (normalize) charset::ToNfc(value_);  // without memory for it, the text stays as decoded
  if (output_ == OutputCharset::kCp1252)
    lost_ += charset::Utf8ToCp1252(value_, field_);
  else
    field_.append(value_);
}

}  // namespace zeb
