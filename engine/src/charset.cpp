#include "charset.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ascii.h"

namespace zeb::charset {

namespace tables {
#include "charset_tables.inc"
}  // namespace tables

namespace {

constexpr uint32_t kValueMask = 0x1FFFFF;
constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kAsciiFinal = 0x42;
constexpr uint8_t kExtendedLatinFinal = 0x45;

// The single-byte sets by the final character of their escapes, built from
// the tables, so that an escape finds its set with one look.
constexpr size_t kFinals = 0x80;
constexpr std::array<const uint32_t*, kFinals> kSetsByFinal = [] {
  std::array<const uint32_t*, kFinals> sets{};
  for (const auto& set : tables::kSingleByteSets)
    if (set.final < kFinals && !sets[set.final]) sets[set.final] = set.codes;
  return sets;
}();

constexpr const uint32_t* SingleByteSet(int final) {
  return final >= 0 && static_cast<size_t>(final) < kFinals ? kSetsByFinal[static_cast<size_t>(final)] : nullptr;
}

// The sets every field starts with.
constexpr const uint32_t* kAsciiCodes = SingleByteSet(kAsciiFinal);
constexpr const uint32_t* kExtendedLatinCodes = SingleByteSet(kExtendedLatinFinal);

// The value of a three-byte code, 0 when the set has none.
uint32_t ThreeByteValue(uint32_t code) {
  const auto* begin = std::begin(tables::kThreeByteCodes);
  const auto* end = std::end(tables::kThreeByteCodes);
  const auto* it = std::lower_bound(begin, end, code, [](const auto& e, uint32_t c) { return e.code < c; });
  return it != end && it->code == code ? it->value : 0;
}

int HexDigit(char c) {
  if (ascii::IsDigit(c)) return c - '0';
  const char l = ascii::Lower(c);
  return l >= 'a' && l <= 'f' ? l - 'a' + 10 : -1;
}

bool IsScalar(uint32_t c) { return c != 0 && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// The character of the lossless form `&#xXXXX;` at `text[at]` (the '&') and
// the bytes it takes; 0 bytes when there is none there.
size_t ReadNcr(std::string_view text, size_t at, char32_t& c) {
  size_t i = at + 1;
  if (i + 1 >= text.size() || text[i] != '#' || (text[i + 1] != 'x' && text[i + 1] != 'X')) return 0;
  i += 2;
  uint32_t value = 0;
  size_t digits = 0;
  for (int d = 0; i < text.size() && (d = HexDigit(text[i])) >= 0 && digits < 6; ++i, ++digits)
    value = value * 16 + static_cast<uint32_t>(d);
  // A control character stays as written: it could pass for a delimiter.
  if (digits == 0 || i >= text.size() || text[i] != ';' || value < 0x20 || !IsScalar(value)) return 0;
  c = value;
  return i + 1 - at;
}

// The length of the UTF-8 sequence at `text[at]`; `valid` false when it is
// not one, and then the length of its broken part (at least 1), which one
// U+FFFD replaces.
size_t NextUtf8(std::string_view text, size_t at, bool& valid) {
  const auto b = static_cast<uint8_t>(text[at]);
  valid = true;
  if (b < 0x80) return 1;
  size_t length = 0;
  uint8_t low = 0x80;
  uint8_t high = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    valid = false;
    return 1;
  }
  size_t k = 1;
  for (; k < length && at + k < text.size(); ++k) {
    const auto c = static_cast<uint8_t>(text[at + k]);
    if (k == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF)) break;
  }
  valid = k == length;
  return k;
}

char32_t Utf8Value(std::string_view sequence) {
  const auto b = static_cast<uint8_t>(sequence[0]);
  if (sequence.size() == 1) return b;
  char32_t c = b & (0x7F >> sequence.size());
  for (size_t k = 1; k < sequence.size(); ++k) c = (c << 6) | (static_cast<uint8_t>(sequence[k]) & 0x3F);
  return c;
}

// Where the run of printable ASCII but '&' (what MARC-8 with ASCII in G0
// copies as it stands) that goes on at `from` ends.
size_t AsciiRunEnd(std::string_view text, size_t from) {
  size_t i = from;
#if defined(__SSE2__)
  // Sixteen at a time; as signed bytes, those from 0x80 on are below 0x20.
  const auto ends = [&](size_t at) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    const __m128i hit = _mm_or_si128(_mm_cmplt_epi8(chunk, _mm_set1_epi8(0x20)),
                                     _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(0x7F)),
                                                  _mm_cmpeq_epi8(chunk, _mm_set1_epi8('&'))));
    return static_cast<unsigned>(_mm_movemask_epi8(hit));
  };
  for (; i + 16 <= text.size(); i += 16)
    if (const unsigned bits = ends(i)) return i + static_cast<size_t>(std::countr_zero(bits));
  // The rest of a text of sixteen bytes or more: its last sixteen, those
  // already looked at left out.
  if (i < text.size() && text.size() >= 16) {
    const size_t last = text.size() - 16;
    const unsigned bits = ends(last) >> (i - last);
    return bits != 0 ? i + static_cast<size_t>(std::countr_zero(bits)) : text.size();
  }
#endif
  for (; i + 8 <= text.size(); i += 8) {
    const uint64_t w = word::Load(text.data() + i);
    if (word::HasBelowOrHigh(w, 0x20) || word::HasByte(w, 0x7F) || word::HasByte(w, '&')) break;
  }
  for (; i < text.size(); ++i) {
    const auto r = static_cast<uint8_t>(text[i]);
    if (r < 0x20 || r >= 0x7F || r == '&') break;
  }
  return i;
}

// Bytes for a string gathered a few at a time: each append to the string
// is a call, which costs more than the few bytes of a character.
class Sink {
 public:
  explicit Sink(std::string& out) : out_(out) {}
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;
  ~Sink() { Flush(); }

  [[gnu::always_inline]] void Put(char32_t c) {
    if (n_ + 4 > sizeof buffer_) Flush();
    n_ += EncodeUtf8(c, buffer_ + n_);
  }
  [[gnu::always_inline]] void Put(std::string_view bytes) {
    if (n_ + bytes.size() > sizeof buffer_) {
      Flush();
      out_.append(bytes);
      return;
    }
    std::memcpy(buffer_ + n_, bytes.data(), bytes.size());
    n_ += bytes.size();
  }
  // The same for bytes that start `N` readable ones: a copy of a fixed
  // size is a few moves, where one of any size is a call.
  template <size_t N>
  [[gnu::always_inline]] void PutFrom(std::string_view bytes) {
    if (n_ + N > sizeof buffer_) {
      Put(bytes);
      return;
    }
    std::memcpy(buffer_ + n_, bytes.data(), N);
    n_ += bytes.size();
  }
  // The string with all bytes so far in it.
  std::string& Out() {
    Flush();
    return out_;
  }

 private:
  void Flush() {
    if (n_ == 0) return;
    out_.append(buffer_, n_);
    n_ = 0;
  }

  std::string& out_;
  char buffer_[64];
  size_t n_ = 0;
};

// A character and its marks in form C, appended to `out`: decomposed,
// ordered and composed in a buffer of their own, with no allocation.
void AppendComposed(std::string& out, char32_t c, const char32_t* marks, size_t count) {
  constexpr utf8proc_option_t kOptions = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE);
  utf8proc_int32_t buffer[64];
  utf8proc_ssize_t n = 0;
  int boundary = 0;
  for (size_t k = 0; k <= count && n >= 0; ++k) {
    const utf8proc_ssize_t added =
        utf8proc_decompose_char(static_cast<utf8proc_int32_t>(k == 0 ? c : marks[k - 1]), buffer + n,
                                static_cast<utf8proc_ssize_t>(std::size(buffer)) - n, kOptions, &boundary);
    n = added < 0 || n + added > static_cast<utf8proc_ssize_t>(std::size(buffer)) ? -1 : n + added;
  }
  if (n >= 0) {
    // Canonical order: two marks next to each other, neither of class 0,
    // swap while the first has the higher class (a starter between stops it).
    const auto ccc = [](utf8proc_int32_t cp) { return utf8proc_get_property(cp)->combining_class; };
    for (utf8proc_ssize_t k = 1; k < n;) {
      const auto before = ccc(buffer[k - 1]);
      const auto here = ccc(buffer[k]);
      if (before > here && here != 0) {
        std::swap(buffer[k - 1], buffer[k]);
        if (k > 1) --k;
      } else {
        ++k;
      }
    }
    n = utf8proc_normalize_utf32(buffer, n, kOptions);
  }
  if (n < 0) {  // more than the buffer holds: the long way
    std::string cluster;
    AppendUtf8(cluster, c);
    for (size_t k = 0; k < count; ++k) AppendUtf8(cluster, marks[k]);
    ToNfc(cluster);
    out += cluster;
    return;
  }
  for (utf8proc_ssize_t k = 0; k < n; ++k) AppendUtf8(out, static_cast<char32_t>(buffer[k]));
}

const tables::CodePage& Cp1252() {
  for (const auto& page : tables::kCodePages)
    if (std::string_view(page.name) == "windows-1252") return page;
  std::abort();  // the generated tables always hold it
}

// Lower case without '-', '_' and blanks: "ISO_8859-15" and "iso-8859-15"
// are the same name.
std::string NameKey(std::string_view name) {
  std::string key;
  for (char c : name)
    if (c != '-' && c != '_' && c != ' ') key += ascii::Lower(c);
  return key;
}

}  // namespace

ComposedCache::Entry* ComposedCache::Place(char32_t c, const char32_t* marks, size_t count) {
  if (count == 0 || count > std::size(Entry{}.marks)) return nullptr;
  const char32_t second = count == 2 ? marks[1] : 0;
  return &entries_[(c * 31 + marks[0] * 7 + second) % std::size(entries_)];
}

std::string_view ComposedCache::Find(char32_t c, const char32_t* marks, size_t count) {
  const Entry* entry = Place(c, marks, count);
  if (entry && entry->count == count && entry->c == c && entry->marks[0] == marks[0] &&
      entry->marks[1] == (count == 2 ? marks[1] : 0))
    return {entry->bytes, entry->size};
  return {};
}

void ComposedCache::Append(std::string& out, char32_t c, const char32_t* marks, size_t count) {
  if (const std::string_view found = Find(c, marks, count); !found.empty()) {
    out.append(found);
    return;
  }
  Entry* place = Place(c, marks, count);
  if (!place) {
    AppendComposed(out, c, marks, count);
    return;
  }
  Entry& entry = *place;
  const char32_t second = count == 2 ? marks[1] : 0;
  const size_t before = out.size();
  AppendComposed(out, c, marks, count);
  const size_t size = out.size() - before;
  if (size > sizeof entry.bytes) return;
  entry = {c, {marks[0], second}, static_cast<uint8_t>(count), static_cast<uint8_t>(size), {}};
  out.copy(entry.bytes, size, before);
}

const uint32_t* const Marc8Decoder::kFieldG0 = kAsciiCodes;
const uint32_t* const Marc8Decoder::kFieldG1 = kExtendedLatinCodes;

size_t Marc8Decoder::Escape(std::string_view text, size_t at, bool& known) {
  const auto byte = [&](size_t k) { return at + k < text.size() ? static_cast<uint8_t>(text[at + k]) : -1; };
  const auto taken = [&](size_t length) { return std::min(length, text.size() - at); };
  known = false;
  const int i1 = byte(1);
  switch (i1) {
    case 'g':  // the short escapes of the three small sets, and back to ASCII
    case 'b':
    case 'p':
      g0_ = {SingleByteSet(i1), false};
      known = true;
      return 2;
    case 's':
      g0_ = {kAsciiCodes, false};
      known = true;
      return 2;
    case '(':
    case ',':
    case ')':
    case '-': {
      size_t length = 3;
      int final = byte(2);
      if (final == '!') {  // the extended Latin set's final is "!E"
        final = byte(3) == 'E' ? kExtendedLatinFinal : -1;
        length = 4;
      }
      const uint32_t* codes = final > 0 ? SingleByteSet(final) : nullptr;
      if (!codes) return taken(length);
      (i1 == ')' || i1 == '-' ? g1_ : g0_) = {codes, false};
      known = true;
      return length;
    }
    case '$': {
      size_t length = 3;
      int final = byte(2);
      Graphic* g = &g0_;
      if (final == '(' || final == ',' || final == ')' || final == '-') {
        if (final == ')' || final == '-') g = &g1_;
        final = byte(3);
        length = 4;
      }
      if (final != tables::kThreeByteFinal) return taken(length);
      *g = {nullptr, true};
      known = true;
      return length;
    }
    default:
      return 1;
  }
}

void Marc8Decoder::Pass(std::string_view text) {
  bool known = false;
  for (size_t i = text.find(static_cast<char>(kEsc)); i != std::string_view::npos;
       i = text.find(static_cast<char>(kEsc), i))
    i += Escape(text, i, known);
}

size_t Marc8Decoder::Decode(std::string_view text, std::string& out) {
  size_t unknown = 0;
  Sink sink(out);
  needsNfc_ = false;
  // Marks wait for the character they precede; beyond this many (no text
  // has them) they are written where they stand.
  char32_t marks[16];
  size_t markCount = 0;
  // Marks without a character of their own join whatever stands before
  // them: the text is then normalized whole.
  const auto flushMarks = [&] {
    if (markCount == 0) return;
    for (size_t m = 0; m < markCount; ++m) sink.Put(marks[m]);
    markCount = 0;
    needsNfc_ = true;
  };
  // A character and the marks before it, in form C: the marks are composed
  // with it here, where they are, so that the rest of the text, whose
  // characters are in form C on their own, need not be normalized.
  const auto character = [&](char32_t c) __attribute__((always_inline)) {
    if (markCount == 0) {
      sink.Put(c);
      return;
    }
    if (!composed_)
      AppendComposed(sink.Out(), c, marks, markCount);
    else if (const std::string_view found = composed_->Find(c, marks, markCount); !found.empty())
      sink.PutFrom<ComposedCache::kKeptBytes>(found);
    else
      composed_->Append(sink.Out(), c, marks, markCount);
    markCount = 0;
  };
  const auto replace = [&] {
    ++unknown;
    character(kReplacement);
  };
  const auto value = [&](uint32_t v) __attribute__((always_inline)) {
    if (v == 0) {
      replace();
    } else if (v & tables::kNoCharacter) {
      // the second half of a double diacritic: the first half is the mark
    } else if (v & tables::kCombining) {
      if (markCount == std::size(marks)) flushMarks();
      marks[markCount++] = v & kValueMask;
    } else {
      needsNfc_ = needsNfc_ || (v & tables::kNotStable) != 0;
      character(v & kValueMask);
    }
  };
  const uint32_t* const ascii = kAsciiCodes;
  bool asciiInG0 = g0_.codes == ascii;

  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<uint8_t>(text[i]);
    // Plain ASCII, most of any text, goes over as it stands.
    if (asciiInG0 && markCount == 0 && b > 0x20 && b < 0x7F && b != '&') {
      const size_t run = AsciiRunEnd(text, i + 1);
      sink.Put(text.substr(i, run - i));
      i = run;
      continue;
    }
    // A letter or mark of a single-byte set in G0 or G1 that needs no
    // second look (most of the text in any other script, and the accents of
    // Latin) is taken at once; the rest takes the long way below.
    if (const unsigned position = (b & 0x7Fu) - 0x21u; position < 0x5Eu) {
      const Graphic& g = b < 0x80 ? g0_ : g1_;
      const uint32_t v = g.threeByte ? 0 : g.codes[position];
      if (v != 0 && v != '&') {
        if ((v & ~kValueMask) == 0) {
          character(v);
          ++i;
          continue;
        }
        if ((v & ~kValueMask) == tables::kCombining && markCount < std::size(marks)) {
          marks[markCount++] = v & kValueMask;
          ++i;
          continue;
        }
      }
    }
    if (b == kEsc) {
      bool known = false;
      i += Escape(text, i, known);
      if (!known) replace();
      asciiInG0 = g0_.codes == ascii;
      continue;
    }
    if (b < 0x20 || b == 0x7F) {
      flushMarks();
      sink.Put(static_cast<char32_t>(b));
      ++i;
      continue;
    }
    if (b == 0x20) {
      character(' ');
      ++i;
      continue;
    }
    if (b >= 0x80 && b <= 0x9F) {
      const uint32_t v = tables::kC1Controls[b - 0x80];
      if (v == 0) {
        replace();
      } else {
        sink.Put(v & kValueMask);  // joiners and non-sort marks take no marks
      }
      ++i;
      continue;
    }
    if (b == 0xA0 || b == 0xFF) {
      replace();
      ++i;
      continue;
    }
    const Graphic& g = b < 0x80 ? g0_ : g1_;
    if (g.threeByte) {
      // Three bytes a character; a control byte (an escape) cuts it short.
      size_t k = 1;
      while (k < 3 && i + k < text.size() && static_cast<uint8_t>(text[i + k]) >= 0x20) ++k;
      if (k < 3) {
        replace();
      } else {
        const uint32_t code = static_cast<uint32_t>((b & 0x7F) << 16 | (static_cast<uint8_t>(text[i + 1]) & 0x7F) << 8 |
                                                    (static_cast<uint8_t>(text[i + 2]) & 0x7F));
        value(ThreeByteValue(code));
      }
      i += k;
      continue;
    }
    const uint32_t v = g.codes[(b & 0x7F) - 0x21];
    char32_t ncr = 0;
    const size_t ncrLength = v == '&' ? ReadNcr(text, i, ncr) : 0;
    if (ncrLength != 0) {
      // Any character at all: it may need the whole text normalized.
      needsNfc_ = needsNfc_ || ncr >= 0x300;
      character(ncr);
      i += ncrLength;
      continue;
    }
    value(v);
    ++i;
  }
  flushMarks();
  return unknown;
}

bool IsMultiByteUtf8(std::string_view text) {
  bool multiByte = false;
  for (size_t i = 0; i < text.size();) {
    // Runs of ASCII, which most records mostly are, 64, 16 or 8 bytes at a
    // time.
#if defined(__SSE2__)
    const auto load = [&](size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at)); };
    while (i + 64 <= text.size() &&
           _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(load(i), load(i + 16)), _mm_or_si128(load(i + 32), load(i + 48)))) ==
               0)
      i += 64;
    while (i + 16 <= text.size() && _mm_movemask_epi8(load(i)) == 0) i += 16;
    // Fewer than sixteen left: the text's last sixteen bytes hold them.
    if (i + 16 > text.size() && text.size() >= 16 && _mm_movemask_epi8(load(text.size() - 16)) == 0) break;
#endif
    while (i + 8 <= text.size() && !word::HasHigh(word::Load(text.data() + i))) i += 8;
    while (i < text.size() && static_cast<uint8_t>(text[i]) < 0x80) ++i;
    if (i == text.size()) break;
    bool valid = false;
    const size_t length = NextUtf8(text, i, valid);
    if (!valid) return false;
    multiByte = multiByte || length > 1;
    i += length;
  }
  return multiByte;
}

bool StartsBrokenUtf8(std::string_view text) {
  if (text.empty()) return false;
  bool valid = false;
  const size_t length = NextUtf8(text, 0, valid);
  return !valid && length < text.size();
}

size_t CheckUtf8(std::string_view text, std::string& out) {
  size_t replaced = 0;
  size_t i = 0;
  while (i < text.size()) {
    size_t ascii = i;
    while (ascii < text.size() && static_cast<uint8_t>(text[ascii]) < 0x80) ++ascii;
    out.append(text.substr(i, ascii - i));
    if ((i = ascii) == text.size()) break;
    bool valid = false;
    const size_t length = NextUtf8(text, i, valid);
    if (valid) {
      out.append(text.substr(i, length));
    } else {
      ++replaced;
      AppendUtf8(out, kReplacement);
    }
    i += length;
  }
  return replaced;
}

bool ToNfc(std::string& text, size_t from) {
  // Every character below U+0300 (lead bytes below 0xCC) is in form C and
  // composes with nothing before it: such text is left as it is.
  from = std::min(from, text.size());
  if (std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(),
                  [](char c) { return static_cast<uint8_t>(c) < 0xCC; }))
    return true;
  utf8proc_uint8_t* normal = nullptr;
  const utf8proc_ssize_t length = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + from),
                                               static_cast<utf8proc_ssize_t>(text.size() - from), &normal,
                                               static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  if (length < 0) return false;
  text.replace(from, std::string::npos, reinterpret_cast<const char*>(normal), static_cast<size_t>(length));
  std::free(normal);
  return true;
}

size_t Utf8ToCp1252(std::string_view text, std::string& out) {
  const int32_t* map = Cp1252().map;
  size_t lost = 0;
  for (size_t i = 0; i < text.size();) {
    bool valid = false;
    const size_t length = NextUtf8(text, i, valid);
    const char32_t c = valid ? Utf8Value(text.substr(i, length)) : kReplacement;
    i += length;
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    const int32_t* found = std::find(map + 0x80, map + 0x100, static_cast<int32_t>(c));
    if (found != map + 0x100) {
      out += static_cast<char>(found - map);
    } else {
      out += '?';
      ++lost;
    }
  }
  return lost;
}

const int32_t* CodePageMap(std::string_view name) {
  std::string key = NameKey(name);
  if (key.starts_with("cp125")) key = "windows" + key.substr(2);
  for (const auto& page : tables::kCodePages)
    if (NameKey(page.name) == key) return page.map;
  return nullptr;
}

}  // namespace zeb::charset
