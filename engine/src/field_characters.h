// The characters of the fields a run writes: read as the record has them
// (MARC-8 or UTF-8), brought to form C, and written in the characters the
// run asks for. Only fields that are written are converted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "charset.h"

namespace zeb {

// The characters a run writes; the values of the options structure's field.
enum class OutputCharset : uint8_t {
  kAsRead = 0,  // the record's bytes as they stand
  kUtf8 = 1,
  kCp1252 = 2,  // Windows code page 1252; characters it lacks become '?'
};

// What a record's text is in.
enum class RecordEncoding : uint8_t {
  kMarc8,
  kUtf8,
  kUtf8Mislabelled,  // leader/09 says MARC-8, but the text is UTF-8 with letters beyond ASCII
};

// Leader/09 'a', and every record read from XML, is UTF-8; any other record
// is MARC-8, unless its bytes are valid UTF-8 with characters of more than
// one byte, which MARC-8 text never is.
// `field`, when given, is text of the record that is to be read: where it
// shows at once that the record is not UTF-8, the rest is not looked at.
RecordEncoding EncodingOf(std::string_view record, bool fromXml, std::string_view field = {});

// Whether text reads the same in every setting: bytes of ASCII only, no
// escape and no '&' that could start a character's lossless form.
bool ReadsAsItStands(std::string_view text);

// A data field's characters from `from` in the record, `length` long by
// the directory: where they end (after the first field or record
// terminator, or at the record's end), and whether they read the same in
// every setting, and how many of its first bytes surely do (no control
// character but the subfield delimiter among them). A field that ends where
// the directory says costs one pass over its characters, sixteen at a time.
struct FieldSpan {
  size_t end;
  bool plain;
  size_t plainPrefix;
};
FieldSpan ScanField(std::string_view record, size_t from, int32_t length);
// The same for a field whose bytes before `notPlain` are plain and whose
// byte there is not (nor a terminator), and whose first terminator (or the
// record's end) is at `terminator`.
FieldSpan ScanFieldFrom(std::string_view record, size_t from, int32_t length, size_t notPlain, size_t terminator);

// Converts the fields of one record after another.
class FieldCharacters {
 public:
  explicit FieldCharacters(OutputCharset output) : output_(output) {}

  // The record whose fields come next; `field`, when given, the first of
  // them (see EncodingOf).
  void StartRecord(std::string_view record, bool fromXml, std::string_view field = {}) {
    encoding_ = EncodingOf(record, fromXml, field);
  }
  RecordEncoding Encoding() const { return encoding_; }

  // A data field's characters from its indicators to its terminator (or
  // the end of the record), in the run's characters: delimiters, subfield
  // codes and indicators as they stand, each value converted; or a control
  // field's value, converted whole. Text that reads as it stands is given
  // back as it is. Valid until the next call. `from`, when given, is a
  // delimiter of a data field before which every byte is known to be plain
  // as ScanField has it, and so is every byte before `plain`: those are not
  // looked at again, and the answer is the field from `from` on.
  std::string_view Field(std::string_view field, bool control, size_t from = 0, size_t plain = 0);

  // The subfields of the data field that the last call converted, as a
  // scan of its answer finds them: each subfield with a value handed to
  // visit(code, value) in order; the answer is 1 when the field had no
  // terminator, else 0. -1 when the answer is to be scanned instead (it was
  // the field as it stands, or a code was itself a delimiter).
  template <class Visit>
  int ForEachValue(Visit&& visit) const {
    if (!valuesKnown_) return -1;
    for (const Value& value : values_) visit(value.code, std::string_view(field_).substr(value.at, value.size));
    return reachedEnd_ ? 1 : 0;
  }

  // What the last call met: characters that could not be read (now
  // U+FFFD), and characters that the code page lacks (now '?').
  size_t Unreadable() const { return unreadable_; }
  size_t Lost() const { return lost_; }

 private:
  void AppendValue(std::string_view value, charset::Marc8Decoder& decoder);

  const OutputCharset output_;
  RecordEncoding encoding_ = RecordEncoding::kMarc8;
  struct Value {
    char code;
    size_t at;
    size_t size;
  };
  std::string field_;
  std::vector<Value> values_;  // of field_, when valuesKnown_
  bool valuesKnown_ = false;
  bool reachedEnd_ = false;
  std::string value_;
  charset::ComposedCache composed_;
  size_t unreadable_ = 0;
  size_t lost_ = 0;
};

}  // namespace zeb
