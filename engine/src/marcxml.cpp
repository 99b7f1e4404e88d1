#include "marcxml.h"

#include <expat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "charset.h"
#include "iso2709.h"
#include "messages.h"
#include "run.h"
#include "state.h"
#include "textfile.h"

// The guard against entities that expand beyond measure came with 2.4.
#if XML_MAJOR_VERSION < 2 || (XML_MAJOR_VERSION == 2 && XML_MINOR_VERSION < 4)
#error "expat 2.4 or newer is needed"
#endif

// Byte indexes past 2 GiB: a document larger than that is read to its end.
// A Linux long has 64 bits already; a Windows one needs expat built, and
// included, with XML_LARGE_SIZE.
static_assert(sizeof(XML_Index) >= 8, "expat's XML_Index must be 64 bits: build and include it with XML_LARGE_SIZE");
static_assert(sizeof(XML_Size) >= 8, "expat's XML_Size must be 64 bits: build and include it with XML_LARGE_SIZE");

namespace zeb {

namespace {

// Where a MARC record may be: every namespace a record's XML is written in.
constexpr std::string_view kMarcNamespaces[] = {
    "http://www.loc.gov/MARC21/slim",
    "info:lc/xmlns/marcxchange-v1",
    "info:lc/xmlns/marcxchange-v2",
    "http://www.bs.dk/standards/MarcXchange",
};
// Between a name's namespace and its local part. No XML document can hold
// this character, so no namespace name can smuggle it in.
constexpr char kNamespaceSeparator = '\x1F';
constexpr XML_Char kSeparator[] = {kNamespaceSeparator, 0};

// Read at a time; the document never lies in memory as a whole.
constexpr size_t kChunk = size_t{1} << 16;
// The parser holds a piece of markup (a tag with its attributes, a comment,
// a processing instruction) whole until it ends; none of a MARC record comes
// near this. Kept below 16 MiB, so that the parser's buffer, which doubles,
// never needs more than that.
constexpr size_t kLongestMarkup = 16'000'000;
// All the parser may hold at once: a buffer of the longest markup, an
// attribute value as long copied out of it, and what its tables need.
constexpr size_t kParserMemory = 40'000'000;

// The parser's memory, counted. The engine runs one conversion at a time.
size_t parserHeld = 0;
bool parserRefused = false;  // an allocation was refused for the limit

struct alignas(std::max_align_t) Counted {
  size_t size;
};

void* CountedMalloc(size_t size) {
  if (size > kParserMemory - parserHeld) {
    parserRefused = true;
    return nullptr;
  }
  auto* block = static_cast<Counted*>(std::malloc(sizeof(Counted) + size));
  if (!block) return nullptr;
  block->size = size;
  parserHeld += size;
  return block + 1;
}

void CountedFree(void* p) {
  if (!p) return;
  Counted* block = static_cast<Counted*>(p) - 1;
  parserHeld -= block->size;
  std::free(block);
}

void* CountedRealloc(void* p, size_t size) {
  if (!p) return CountedMalloc(size);
  Counted* block = static_cast<Counted*>(p) - 1;
  const size_t old = block->size;
  if (size > old && size - old > kParserMemory - parserHeld) {
    parserRefused = true;
    return nullptr;
  }
  auto* moved = static_cast<Counted*>(std::realloc(block, sizeof(Counted) + size));
  if (!moved) return nullptr;
  moved->size = size;
  parserHeld = parserHeld - old + size;
  return moved + 1;
}

constexpr XML_Memory_Handling_Suite kCountedMemory = {CountedMalloc, CountedRealloc, CountedFree};

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

struct Name {
  std::string_view space;  // empty for a name without a namespace
  std::string_view local;
};

Name SplitName(const XML_Char* name) {
  const std::string_view whole(name);
  const size_t cut = whole.find(kNamespaceSeparator);
  if (cut == std::string_view::npos) return {{}, whole};
  std::string_view local = whole.substr(cut + 1);
  // With a prefix returned after it, as some parsers' builds do.
  local = local.substr(0, local.find(kNamespaceSeparator));
  return {whole.substr(0, cut), local};
}

std::string_view Attribute(const XML_Char** atts, std::string_view wanted, bool& present) {
  for (; atts[0]; atts += 2) {
    if (wanted == atts[0]) {
      present = true;
      return atts[1];
    }
  }
  present = false;
  return {};
}

// One MARC record as the XML events give it, made into its ISO 2709 form.
class RecordBuilder {
 public:
  void Start() {
    leader_.clear();
    data_.clear();
    entries_.clear();
    problem_.clear();
    haveLeader_ = false;
  }

  void StartLeader() { haveLeader_ = true; }

  // A field of the record; data fields begin with their indicators.
  void StartField(std::string_view tag) {
    if (tag.size() != kTagLength) Fail(Compose("tag \"%s\" not three characters", Shown(tag).c_str()));
    fieldStart_ = data_.size();
    inField_ = true;
    if (tag.size() == kTagLength) std::memcpy(tag_, tag.data(), kTagLength);
  }
  void StartDataField(std::string_view tag, std::string_view ind1, std::string_view ind2) {
    StartField(tag);
    // An indicator left out or empty is a blank, as in the exchange form.
    for (std::string_view indicator : {ind1, ind2}) {
      if (indicator.size() > 1) Fail(Compose("indicator \"%s\" not one ASCII character", Shown(indicator).c_str()));
      AddData(indicator.empty() ? std::string_view(" ") : indicator);
    }
  }
  void StartSubfield(std::string_view code, bool present) {
    if (!present || code.empty()) Fail("subfield without a code");
    // The exchange form has one byte for it: more would shift the data.
    if (code.size() > 1) Fail(Compose("subfield code \"%s\" not one ASCII character", Shown(code).c_str()));
    const char delimiter = kSubfieldDelimiter;
    AddData({&delimiter, 1});
    AddData(code);
  }
  void EndField() {
    const char terminator = kFieldTerminator;
    AddData({&terminator, 1});
    inField_ = false;
    if (!problem_.empty()) return;
    const size_t length = data_.size() - fieldStart_;
    if (length > kLongestField) {
      Fail(Compose("field %.3s longer than %d bytes", tag_, static_cast<int>(kLongestField)));
      return;
    }
    Entry entry;
    std::memcpy(entry.tag, tag_, kTagLength);
    entry.length = length;
    entry.start = fieldStart_;
    entries_.push_back(entry);
    CheckLength();
  }

  void AddLeader(std::string_view text) {
    // More than a leader's length is wrong already; the rest need not be kept.
    if (leader_.size() <= kLeaderLength) leader_.append(text.substr(0, kLeaderLength + 1 - leader_.size()));
  }
  void AddData(std::string_view text) {
    if (!problem_.empty()) return;
    data_.append(text);
    CheckLength();
  }

  // Makes the record into `record` (emptied first); false when it cannot be
  // an ISO 2709 record, with the reason in Problem().
  bool Finish(std::string& record) {
    if (problem_.empty() && !haveLeader_) Fail("no leader");
    if (problem_.empty() && leader_.size() != kLeaderLength) {
      const bool longer = leader_.size() > kLeaderLength;
      Fail(Compose("leader of %s%d characters: %.*s", longer ? "more than " : "",
                   static_cast<int>(longer ? kLeaderLength : leader_.size()), static_cast<int>(leader_.size()),
                   leader_.data()));
    }
    if (!problem_.empty()) return false;
    const size_t base = kLeaderLength + kEntryLength * entries_.size() + 1;
    const size_t length = base + data_.size() + 1;
    record.clear();
    record.reserve(length);
    record.append(leader_);
    PutDigits(record.data(), 5, length);
    PutDigits(record.data() + 12, 5, base);
    // The entry map: the directory written has entries of 4 + 5 digits.
    record.replace(20, 4, "4500");
    char entry[kEntryLength];
    for (const Entry& e : entries_) {
      std::memcpy(entry, e.tag, kTagLength);
      PutDigits(entry + 3, 4, e.length);
      PutDigits(entry + 7, 5, e.start);
      record.append(entry, kEntryLength);
    }
    record.push_back(kFieldTerminator);
    record.append(data_);
    record.push_back(kRecordTerminator);
    return true;
  }

  const std::string& Problem() const { return problem_; }

 private:
  struct Entry {
    char tag[kTagLength];
    size_t length;
    size_t start;
  };

  // An attribute's value as a reason shows it: the log shows no more.
  static std::string Shown(std::string_view value) { return std::string(value.substr(0, 80)); }

  // The first reason is the one told; what follows it is not kept.
  void Fail(std::string reason) {
    if (problem_.empty()) problem_ = std::move(reason);
    data_.clear();
    data_.shrink_to_fit();
  }
  void CheckLength() {
    // The field being built, if any, needs an entry too (a field that has
    // ended has its own among the entries).
    const size_t entries = entries_.size() + (inField_ ? 1 : 0);
    const size_t length = kLeaderLength + kEntryLength * entries + 1 + data_.size() + 1;
    if (length > kLongestRecord) Fail(Compose("record longer than %d bytes", static_cast<int>(kLongestRecord)));
  }

  std::string leader_;
  bool haveLeader_ = false;
  std::string data_;  // the fields' data, one after another
  std::vector<Entry> entries_;
  char tag_[kTagLength] = {' ', ' ', ' '};
  size_t fieldStart_ = 0;
  bool inField_ = false;  // between StartField and EndField
  std::string problem_;
};

// The parser's events for one run: finds the MARC records wherever they are
// in the document, and hands each on as it ends.
class XmlRecords {
 public:
  explicit XmlRecords(Conversion& run) : run_(run) {}

  // Returns true when the document was not well-formed or was refused.
  bool Read();

 private:
  enum class Text { kNone, kLeader, kData };
  // Why the parser was stopped.
  enum class Stopped { kNo, kHalt, kNotWellFormed, kRefused };

  static void OnStart(void* self, const XML_Char* name, const XML_Char** atts) {
    static_cast<XmlRecords*>(self)->Guarded([&](XmlRecords& r) { r.Start(name, atts); });
  }
  static void OnEnd(void* self, const XML_Char*) {
    static_cast<XmlRecords*>(self)->Guarded([](XmlRecords& r) { r.End(); });
  }
  static void OnText(void* self, const XML_Char* text, int length) {
    static_cast<XmlRecords*>(self)->Guarded([&](XmlRecords& r) { r.AddText({text, static_cast<size_t>(length)}); });
  }
  // Everything else the parser passes: only how far it got counts.
  static void OnOther(void* self, const XML_Char*, int) { static_cast<XmlRecords*>(self)->Passed(); }
  // An entity whose value lies outside the document: never read, and never
  // silently dropped from a record either. (A parameter entity only shapes
  // the document type, which is not read.)
  static void OnSkippedEntity(void* self, const XML_Char* name, int isParameterEntity) {
    if (isParameterEntity) return;
    auto& r = *static_cast<XmlRecords*>(self);
    r.Stop(Stopped::kNotWellFormed, Compose("entity \"%s\" is not declared in the document", name));
  }
  // A document in a single-byte code page that the parser does not know
  // itself (windows-1252, ISO 8859-15 and their kin) is read through the
  // page's table of characters.
  static int OnUnknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
    const int32_t* map = charset::CodePageMap(name ? std::string_view(name) : std::string_view());
    if (!map) return XML_STATUS_ERROR;
    std::copy(map, map + 256, info->map);
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
  }
  static int OnExternalEntity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
    return XML_STATUS_ERROR;
  }

  // Expat is C: nothing may be thrown through it.
  template <class F>
  void Guarded(F&& f) {
    Passed();
    try {
      f(*this);
    } catch (const std::bad_alloc&) {
      run_.halt.OutOfMemory();
      Stop(Stopped::kHalt, {});
    }
  }

  // The parser has handed on the document up to the end of the event it
  // reports: what lies after that is markup it still holds.
  void Passed() {
    const XML_Index at = XML_GetCurrentByteIndex(parser_);
    if (at >= 0) passed_ = std::max(passed_, static_cast<uint64_t>(at) + XML_GetCurrentByteCount(parser_));
  }

  void Stop(Stopped why, std::string reason) {
    if (stopped_ == Stopped::kNo) {
      stopped_ = why;
      stopReason_ = std::move(reason);
    }
    XML_StopParser(parser_, XML_FALSE);
  }

  // A record element in a MARC namespace is a record; one in another
  // namespace is not (a wrapper's own records, as OAI-PMH has). One without
  // a namespace is decided by its first child (Start).
  enum class Kind { kNone, kMarc, kUndecided };
  static Kind RecordKind(const Name& name) {
    if (name.local != "record") return Kind::kNone;
    if (name.space.empty()) return Kind::kUndecided;
    for (std::string_view space : kMarcNamespaces)
      if (name.space == space) return Kind::kMarc;
    return Kind::kNone;
  }
  static bool IsMarcChild(const Name& name) {
    return name.space.empty() && (name.local == "leader" || name.local == "controlfield" || name.local == "datafield");
  }

  void Start(const XML_Char* name, const XML_Char** atts);
  void StartInRecord(std::string_view local, const XML_Char** atts);
  void End();
  void AddText(std::string_view text) {
    if (text_ == Text::kLeader)
      builder_.AddLeader(text);
    else if (text_ == Text::kData)
      builder_.AddData(text);
  }
  void EndRecord();
  void ReportDocument(const std::string& text);

  Conversion& run_;
  XML_Parser parser_ = nullptr;
  Stopped stopped_ = Stopped::kNo;
  std::string stopReason_;
  uint64_t passed_ = 0;     // bytes of the document the parser has handed on
  int depth_ = 0;           // of the element last started
  int recordDepth_ = 0;     // of the MARC record being read; 0 outside one
  int undecidedDepth_ = 0;  // of a record element without a namespace, until its first child
  bool inDataField_ = false;
  Text text_ = Text::kNone;
  int textDepth_ = 0;  // of the element whose text is taken
  RecordBuilder builder_;
  std::string record_;  // the ISO 2709 form, handed to the pending table
  int32_t recordNumber_ = 0;
};

void XmlRecords::Start(const XML_Char* rawName, const XML_Char** atts) {
  ++depth_;
  const Name name = SplitName(rawName);
  if (undecidedDepth_ != 0) {
    // The first child decides; a record element that is not MARC may hold
    // one that is, as a wrapper's record holds the MARC record.
    const int parent = undecidedDepth_;
    undecidedDepth_ = 0;
    if (depth_ == parent + 1 && IsMarcChild(name)) {
      recordDepth_ = parent;
      builder_.Start();
    }
  }
  if (recordDepth_ == 0) {
    const Kind kind = RecordKind(name);
    if (kind == Kind::kUndecided) {
      undecidedDepth_ = depth_;
    } else if (kind == Kind::kMarc) {
      recordDepth_ = depth_;
      builder_.Start();
    }
    return;
  }
  StartInRecord(name.local, atts);
}

void XmlRecords::StartInRecord(std::string_view local, const XML_Char** atts) {
  if (text_ != Text::kNone) return;  // markup inside a value: only its text counts
  bool present = false;
  if (depth_ == recordDepth_ + 1) {
    if (local == "leader") {
      builder_.StartLeader();
      text_ = Text::kLeader;
    } else if (local == "controlfield") {
      builder_.StartField(Attribute(atts, "tag", present));
      text_ = Text::kData;
    } else if (local == "datafield") {
      bool ind = false;
      builder_.StartDataField(Attribute(atts, "tag", present), Attribute(atts, "ind1", ind),
                              Attribute(atts, "ind2", ind));
      inDataField_ = true;
      return;
    } else {
      return;
    }
    textDepth_ = depth_;
  } else if (depth_ == recordDepth_ + 2 && inDataField_ && local == "subfield") {
    const std::string_view code = Attribute(atts, "code", present);
    builder_.StartSubfield(code, present);
    text_ = Text::kData;
    textDepth_ = depth_;
  }
}

void XmlRecords::End() {
  const int depth = depth_--;
  if (depth == undecidedDepth_) undecidedDepth_ = 0;  // no child at all: not a record
  if (recordDepth_ == 0) return;
  if (text_ != Text::kNone) {
    if (depth != textDepth_) return;
    // A control field ends with its text; a subfield's field goes on.
    const bool field = text_ == Text::kData && !inDataField_;
    text_ = Text::kNone;
    if (field) builder_.EndField();
    return;
  }
  if (inDataField_ && depth == recordDepth_ + 1) {
    inDataField_ = false;
    builder_.EndField();
  } else if (depth == recordDepth_) {
    recordDepth_ = 0;
    EndRecord();
  }
}

void XmlRecords::EndRecord() {
  ++recordNumber_;
  if (!builder_.Finish(record_)) {
    ReportRecordProblem(run_, recordNumber_, builder_.Problem(), RecordProblem::kNotExchangeRecord);
    return;
  }
  // The same road as a record read from an exchange file.
  HandleRecord(run_, recordNumber_, run_.pending.AddSwapping(record_, run_.halt));
  run_.CheckCancel();
  // A halted run reads no further, as an exchange file is read no further.
  if (run_.halt.Halted()) Stop(Stopped::kHalt, {});
}

void XmlRecords::ReportDocument(const std::string& text) {
  EmitMessage(text);
  if (run_.log) WriteText(run_.log, text);
  ++run_.errors;
}

bool XmlRecords::Read() {
  struct Parser {
    XML_Parser p = XML_ParserCreate_MM(nullptr, &kCountedMemory, kSeparator);
    ~Parser() {
      if (p) XML_ParserFree(p);
    }
  } parser;
  if (!parser.p) throw std::bad_alloc();
  parser_ = parser.p;
  XML_SetUserData(parser_, this);
  XML_SetElementHandler(parser_, OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser_, OnText);
  XML_SetDefaultHandlerExpand(parser_, OnOther);
  XML_SetSkippedEntityHandler(parser_, OnSkippedEntity);
  XML_SetUnknownEncodingHandler(parser_, OnUnknownEncoding, nullptr);
  // No external entity or DTD is ever fetched; a reference to one fails.
  XML_SetExternalEntityRefHandler(parser_, OnExternalEntity);
  XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
  parserRefused = false;

  uint64_t fed = 0;
  bool parsed = false;
  for (;;) {
    // A stop asked for between records is seen here too when the document
    // holds long stretches that are no record.
    run_.CheckCancel();
    if (run_.halt.Halted()) {
      stopped_ = Stopped::kHalt;
      break;
    }
    // The parser reads markup it holds from its start again with every
    // piece: while it holds much, the pieces grow with it. Never more than
    // one byte past the longest markup: the buffer holds what the parser
    // keeps and what comes next.
    const uint64_t held = fed - std::min(passed_, fed);
    const size_t want =
        static_cast<size_t>(std::min<uint64_t>(std::max<uint64_t>(kChunk, held), kLongestMarkup + 1 - held));
    void* room = XML_GetBuffer(parser_, static_cast<int>(want));
    if (!room) break;
    const size_t got = ReadRaw(run_.input, static_cast<char*>(room), want);
    // A read that failed is told as such by the run, not as a fault of the document.
    if (got == 0 && ReadFailed(run_.input)) return false;
    const bool last = got == 0;
    fed += got;
    if (XML_ParseBuffer(parser_, static_cast<int>(got), last) != XML_STATUS_OK) break;
    if (last) {
      parsed = true;
      break;
    }
    if (fed - std::min(passed_, fed) > kLongestMarkup) {
      Stop(Stopped::kRefused, Compose("markup longer than %lu bytes", static_cast<unsigned long>(kLongestMarkup)));
      break;
    }
  }
  if (parsed) {
    if (recordNumber_ == 0) ReportDocument(Compose(msg::kXmlNoRecords, kLineEnd));
    return false;
  }
  // Stopped for a halt of the run: no fault of the document.
  if (stopped_ == Stopped::kHalt) return false;
  const auto where = [&] {
    return static_cast<unsigned long long>(stopped_ == Stopped::kRefused ? passed_ : XML_GetCurrentByteIndex(parser_));
  };
  if (stopped_ == Stopped::kRefused) {
    ReportDocument(Compose(msg::kXmlRefused, where(), stopReason_.c_str(), kLineEnd, kLineEnd));
    return true;
  }
  if (parserRefused) {
    ReportDocument(Compose(msg::kXmlRefused, where(),
                           Compose("it needs more than %lu bytes of memory to read",
                                   static_cast<unsigned long>(kParserMemory)).c_str(),
                           kLineEnd, kLineEnd));
    return true;
  }
  if (XML_GetErrorCode(parser_) == XML_ERROR_NO_MEMORY) {
    run_.halt.OutOfMemory();
    return false;
  }
  const std::string reason = stopped_ == Stopped::kNo ? XML_ErrorString(XML_GetErrorCode(parser_)) : stopReason_;
  ReportDocument(Compose(msg::kXmlNotWellFormed, static_cast<unsigned long>(XML_GetCurrentLineNumber(parser_)),
                         static_cast<unsigned long>(XML_GetCurrentColumnNumber(parser_)) + 1, reason.c_str(),
                         kLineEnd, kLineEnd));
  return true;
}

}  // namespace

bool LooksLikeXml(TextFile* input) { return LooksLikeXml(PeekRaw(input, size_t{1} << 16)); }

bool LooksLikeXml(std::string_view head) {
  size_t at = 0;
  size_t step = 1;  // bytes a character takes
  size_t low = 0;   // which byte of a UTF-16 character carries an ASCII one
  const auto starts = [&](std::string_view mark) { return head.substr(0, mark.size()) == mark; };
  if (starts("\xEF\xBB\xBF")) {
    at = 3;
  } else if (starts("\xFF\xFE") || (head.size() >= 2 && head[0] != 0 && head[1] == 0)) {
    at = starts("\xFF\xFE") ? 2 : 0;
    step = 2;
  } else if (starts("\xFE\xFF") || (head.size() >= 2 && head[0] == 0 && head[1] != 0)) {
    at = starts("\xFE\xFF") ? 2 : 0;
    step = 2;
    low = 1;
  }
  for (; at + step <= head.size(); at += step) {
    if (step == 2 && head[at + 1 - low] != 0) return false;
    const char c = head[at + low];
    if (!IsXmlSpace(c)) return c == '<';
  }
  return false;
}

bool ReadXmlRecords(Conversion& run) { return XmlRecords(run).Read(); }

}  // namespace zeb
