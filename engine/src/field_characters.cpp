#include "field_characters.h"

#include <algorithm>

#include "record.h"

namespace zeb {

namespace {

constexpr size_t kLeader09 = 9;

// Whether text reads the same in every setting: bytes of ASCII only, and,
// in MARC-8, no escape and no '&' that could start a character's lossless form.
bool ReadsAsItStands(std::string_view text, bool marc8) {
  return std::none_of(text.begin(), text.end(), [marc8](char c) {
    return static_cast<unsigned char>(c) >= 0x80 || (marc8 && (c == '\x1b' || c == '&'));
  });
}

}  // namespace

RecordEncoding EncodingOf(std::string_view record, bool fromXml) {
  if (fromXml || (record.size() > kLeader09 && record[kLeader09] == 'a')) return RecordEncoding::kUtf8;
  return charset::IsMultiByteUtf8(record) ? RecordEncoding::kUtf8Mislabelled : RecordEncoding::kMarc8;
}

std::string_view FieldCharacters::Field(std::string_view field, bool control) {
  unreadable_ = 0;
  lost_ = 0;
  if (output_ == OutputCharset::kAsRead || ReadsAsItStands(field, encoding_ == RecordEncoding::kMarc8)) return field;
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
  value_.clear();
  if (encoding_ == RecordEncoding::kMarc8)
    unreadable_ += decoder.Decode(value, value_);
  else
    unreadable_ += charset::CheckUtf8(value, value_);
  charset::ToNfc(value_);  // without memory for it, the text stays as decoded
  if (output_ == OutputCharset::kCp1252)
    lost_ += charset::Utf8ToCp1252(value_, field_);
  else
    field_.append(value_);
}

}  // namespace zeb
