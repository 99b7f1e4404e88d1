// What the engine and the programs that call it both rely on, beyond the
// calls and layouts of zebconv.h: a conversion's options filled in, the answers of GenerateTORVAFiles, the
// values of a format's holdings-link flag, the mark of a line-ending
// subfield code, how a tag is read from text, and the texts of a
// conversion's messages. Each is named here once, and both sides use the
// name. C++ only; the engine keeps to the same values for any caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "zebconv.h"

namespace zeb {

// Answers of GenerateTORVAFiles. A failure's number is also that of the
// first of ZEB's texts that tell it.
enum GenerateAnswer : int32_t {
  kGenerated = 0,
  kNoPerl = 117,       // the Perl installation could not be found
  kNoBatchFile = 119,  // hdm.bat could not be written, or not be run
  kStepFailed = ZEB_GENERATE_STEP_FAILED,
  kTextRefused = ZEB_GENERATE_TEXT_REFUSED,
};

// The environment variable that makes a holdings generation unattended when
// it holds "1": hdm.bat then ends without waiting for a key, and no window
// is opened for it. A program run without anyone at its console sets it.
inline constexpr const char* kNoWaitVariable = "ZEBRINET_NO_WAIT";

// The options of one conversion, of this header's version: the fields
// given, every other at its default.
inline ConvertOptions ConvertRequest(int32_t type, const char* inputPath, const char* outputPath,
                                     const char* logPath, const char* interveningText, uint32_t flags = 0,
                                     uint32_t charset = ZEB_CHARSET_AS_READ) {
  ConvertOptions options{};
  options.size = sizeof options;
  options.type = type;
  options.inputPath = inputPath;
  options.outputPath = outputPath;
  options.logPath = logPath;
  options.interveningText = interveningText;
  options.flags = flags;
  options.charset = charset;
  return options;
}

// The names of the characters settings (ConvertOptions.charset), by value:
// holdout.cfg's key C and zebrinet's --charset take them.
inline constexpr std::string_view kCharsetNames[] = {"as-read", "utf-8", "cp1252"};

// The setting of a name, in any letter case; -1 for none.
inline int32_t CharsetByName(std::string_view name) {
  for (size_t v = 0; v < std::size(kCharsetNames); ++v) {
    const std::string_view known = kCharsetNames[v];
    bool same = known.size() == name.size();
    for (size_t i = 0; same && i < name.size(); ++i)
      same = (name[i] >= 'A' && name[i] <= 'Z' ? name[i] - 'A' + 'a' : name[i]) == known[i];
    if (same) return static_cast<int32_t>(v);
  }
  return -1;
}

// Values of FormatEntry::holdingsLink. Separate: holdings come in records
// of their own that carry a 004, each group before its bibliographic
// record; Follow: the same records, each group after it.
enum class HoldingsLink : int16_t { None = 0, Separate = 1, Follow = 2 };

// In a message field's text, this after a subfield code makes that code's
// text end a line of the holdings column.
inline constexpr char kLineEndMark = '*';

// Reads a decimal number as atoi does in the "C" locale: leading white
// space, a sign, then digits up to the first other character; 0 without
// digits. Fed a character at a time, so a text of any length costs nothing;
// the value wraps rather than overflowing.
class DecimalReader {
 public:
  // False once the number has ended: later characters change nothing.
  constexpr bool Put(char c) {
    switch (phase_) {
      case Phase::kBlanks:
        if (c == ' ' || (c >= '\t' && c <= '\r')) return true;
        phase_ = Phase::kDigits;
        if (c == '+' || c == '-') {
          negative_ = c == '-';
          return true;
        }
        [[fallthrough]];
      case Phase::kDigits:
        if (c >= '0' && c <= '9') {
          value_ = value_ * 10u + static_cast<uint32_t>(c - '0');
          return true;
        }
        phase_ = Phase::kDone;
        return false;
      case Phase::kDone:
        return false;
    }
    return false;
  }
  constexpr int32_t Value() const { return static_cast<int32_t>(negative_ ? 0u - value_ : value_); }

 private:
  enum class Phase { kBlanks, kDigits, kDone };
  Phase phase_ = Phase::kBlanks;
  bool negative_ = false;
  uint32_t value_ = 0;
};

// A tag number read from text (a record's three tag characters, or what a
// user typed): the number DecimalReader reads, its low 16 bits ("40000"
// gives -25536). Three digits, as tags mostly are, are read at once.
constexpr int16_t TagNumber(std::string_view text) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (text.size() == 3 && digit(text[0]) && digit(text[1]) && digit(text[2]))
    return static_cast<int16_t>((text[0] - '0') * 100 + (text[1] - '0') * 10 + (text[2] - '0'));
  DecimalReader reader;
  for (char c : text)
    if (!reader.Put(c)) break;
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(reader.Value())));
}

// What ends a message's line: the last "%s" of every message text takes it.
inline constexpr char kLineEnd[] = "\r\n";

// The messages of a conversion, as printf-style texts: what the
// ProgressCallback receives is one of them, composed.
namespace msg {
// Settling the run's format and fields.
inline constexpr char kUnknownType[] = "Unknown MARC type :%d:%s";
inline constexpr char kHoldingsFromConfig[] = "Config file overrides holdings fields defaults%s";
inline constexpr char kDefaultHoldings[] = "Using default holdings fields for type %s%s";
inline constexpr char kBiblioFromConfig[] = "Config file overrides biblio fields defaults%s";
inline constexpr char kDefaultBiblio[] = "Using default biblio fields for type %s%s";
inline constexpr char kTypeFromConfig[] = "MARC type set to %s by config file%s";
inline constexpr char kUnknownTypeFromConfig[] = "Unknown MARC type :%d:specified by config file%s";
// ConvertEx's options that cannot be run; the number is always 1.
inline constexpr char kNoOptions[] = "Error %d : No conversion options given%s";
inline constexpr char kOptionsTooShort[] = "Error %d : Conversion options of %u bytes; at least %u needed%s";
inline constexpr char kUnknownOptions[] = "Error %d : Unknown conversion options 0x%x%s";
inline constexpr char kUnknownCharset[] = "Error %d : Unknown characters setting %u%s";
// The characters of the output, set by holdout.cfg's key C for a run that
// asks for the records' own.
inline constexpr char kCharsetFromConfig[] = "Characters in the output set to %s by config file%s";
inline constexpr char kUnknownCharsetFromConfig[] = "Unknown characters setting :%s: specified by config file%s";
// Opening the files; the number is always 1.
inline constexpr char kCannotOpenInput[] = "Error %d : Cannot open input file%s";
inline constexpr char kCannotCreateOutput[] = "Error %d : Cannot create output file%s";
inline constexpr char kCannotCreateLog[] = "Error %d : Cannot create log file%s";
// The output or the log named is a file the run reads or writes already.
inline constexpr char kOutputIsInput[] = "Error %d : Output file is the input file%s";
inline constexpr char kLogIsInput[] = "Error %d : Log file is the input file%s";
inline constexpr char kLogIsOutput[] = "Error %d : Log file is the output file%s";
inline constexpr char kHoldingsIsInput[] = "Error %d : Holdings file is the input file%s";
inline constexpr char kOutputIsHoldings[] = "Error %d : Output file is the holdings file%s";
inline constexpr char kLogIsHoldings[] = "Error %d : Log file is the holdings file%s";
// Holdings in a file of their own: the file, and a format that has no
// holdings records to join (its name).
inline constexpr char kCannotOpenHoldings[] = "Error %d : Cannot open holdings file%s";
inline constexpr char kCannotReadHoldings[] = "Error %d : Cannot read holdings file%s";
inline constexpr char kHoldingsNeedLink[] =
    "Error %d : Format %s takes no holdings records: a holdings file needs a format whose holdings records come "
    "before or after their bibliographic record%s";
// Put before what the reading of the holdings file says (a damaged length,
// XML that is not well-formed).
inline constexpr char kHoldingsFilePrefix[] = "Holdings file: ";
// The run.
inline constexpr char kUnderway[] = "Conversion underway. Please wait%s";
// The five characters of the length field, each widened as a signed character.
inline constexpr char kNonNumericLength[] =
    "Error; non-numerics in length:%x %x %x %x %x Processing terminated%s%s";
// An XML input that is not well-formed: its line, column and the parser's reason.
inline constexpr char kXmlNotWellFormed[] =
    "Error; XML not well-formed at line %lu column %lu: %s. Processing terminated%s%s";
// Text ends at a Ctrl-Z: the input left unread after one (its byte offset,
// and the bytes after it), when they are more than blanks and line ends.
inline constexpr char kCtrlZLeftUnread[] =
    "Error %d : Input ends at a Ctrl-Z at byte %lld; %lld bytes after it not read%s";
// Written to the log: bytes between records that a run going on past
// damaged records passed over, how many and where they start.
inline constexpr char kBytesSkipped[] = "Skipped %lld bytes at byte %lld: no record starts there%s";
// An XML input the reader will not hold in memory: the byte where the markup
// it stopped at starts, and why.
inline constexpr char kXmlRefused[] = "Error; XML refused at byte %llu: %s. Processing terminated%s%s";
// An XML input that holds no MARC record at all.
inline constexpr char kXmlNoRecords[] = "Error; no MARC records found in the XML document%s";
inline constexpr char kOutOfMemory[] = "\rOut of memory. Job halted\r";
inline constexpr char kPendingFull[] = "\rOut of storage space for pending records. Job halted\r";
inline constexpr char kStoreFull[] = "\rOut of storage space in buffer %d. Job halted\r";
// The caller asked the run to stop (ConvertOptions.cancel).
inline constexpr char kCancelled[] = "Conversion cancelled%s";
// The end of the run: what did not reach the disk, a hint, then the two
// closing messages, always both and in this order.
inline constexpr char kCannotWriteOutput[] = "Error %d : Cannot write output file%s";
inline constexpr char kCannotReadInput[] = "Error %d : Cannot read input file%s";
inline constexpr char kCannotWriteLog[] = "Error %d : Cannot write log file%s";
inline constexpr char kSeemsToFollow[] =
    "Holdings records seem to follow their bibliographic records: choose a format whose holdings follow them.%s";
inline constexpr char kComplete[] = "Conversion complete : records processed %ld records output %ld%s";
inline constexpr char kInterrupted[] = "Conversion interrupted : records processed %ld records output %ld%s";
// Between the two, when the run went on past damaged records.
inline constexpr char kDamagedSkipped[] = "Damaged records skipped %d%s";
// Between them too, when the run converts characters: records marked MARC-8
// read as UTF-8 and characters that could not be read (each when there were
// any), and, writing code page 1252, the characters it lacks.
inline constexpr char kReadAsUtf8[] = "Records marked MARC-8 read as UTF-8 %d%s";
inline constexpr char kUnreadable[] = "Characters that could not be read %d%s";
inline constexpr char kNotInCodePage[] = "Characters not in the code page %d%s";
inline constexpr char kCounts[] = "Errors %d Warnings %d%s";
}  // namespace msg

}  // namespace zeb
