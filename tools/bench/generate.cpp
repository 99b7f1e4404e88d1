// Writes a large synthetic file of serials records in ISO 2709 for the
// conversion benchmark: bibliographic records, each preceded by the one to
// three holdings records that point at it through their 004. The same seed
// and size always give the same bytes.
//
//   zeb_bench_generate --size MB --out PATH [--seed N] [--marc8 1]
//   zeb_bench_generate --count PATH
//
// --marc8 1 gives half of the titles, and some holdings notes, a word in
// MARC-8 beyond ASCII: Latin letters with one or two diacritics and words
// in Greek, Cyrillic and Hebrew behind their escapes.
//
// Beside PATH it writes PATH.meta: the counts the conversion of the file is
// expected to report, so the benchmark can check that a run converted it all.
// --count walks the length fields of any ISO 2709 file and prints its records
// and bytes.
#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr char kSubfield = '\x1f';
constexpr char kFieldEnd = '\x1e';
constexpr char kRecordEnd = '\x1d';
constexpr uint64_t kMegabyte = 1000000;
// The conversion holds records up to 32767 characters; large records stay
// well below that so every record of the file reaches it.
constexpr size_t kLargestTarget = 20000;
constexpr size_t kFieldLimit = 9000;  // a directory entry holds four length digits

// xoshiro256**, seeded through splitmix64: fast, and the same sequence on
// every platform, unlike the standard distributions.
class Random {
 public:
  explicit Random(uint64_t seed) {
    for (auto& s : state_) {
      seed += 0x9e3779b97f4a7c15ULL;
      uint64_t z = seed;
      z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
      z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
      s = z ^ (z >> 31);
    }
  }

  uint64_t Next() {
    const uint64_t result = Rotl(state_[1] * 5, 7) * 9;
    const uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = Rotl(state_[3], 45);
    return result;
  }

  // A number from 0 to n - 1.
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(((Next() >> 32) * n) >> 32); }
  uint32_t Between(uint32_t low, uint32_t high) { return low + Below(high - low + 1); }
  bool Chance(uint32_t percent) { return Below(100) < percent; }

  // Skewed toward low: the product of two even draws, so small sizes are
  // common and the largest rare. Integer only, to stay the same everywhere.
  size_t Skewed(size_t low, size_t high) {
    const uint64_t product = uint64_t{Below(1000)} * Below(1000);
    return low + static_cast<size_t>((high - low) * product / 1000000);
  }

  template <typename T, size_t N>
  const T& Pick(const std::array<T, N>& items) {
    return items[Below(N)];
  }

 private:
  static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::array<uint64_t, 4> state_{};
};

constexpr std::array<std::string_view, 48> kWords = {
    "journal",   "review",    "annals",     "studies",   "quarterly", "bulletin",  "proceedings",
    "letters",   "research",  "science",    "history",   "society",   "american",  "european",
    "applied",   "modern",    "chemistry",  "physics",   "economics", "law",       "medicine",
    "education", "philology", "geography",  "national",  "royal",     "institute", "archives",
    "transactions", "notes",  "survey",     "monthly",   "international", "library", "art",
    "music",     "theology",  "agriculture", "engineering", "mathematics", "statistics", "social",
    "political", "literary",  "clinical",   "botany",    "zoology",   "geology"};

// MARC-8 words: diacritics before their letters, two on one letter, and
// escapes to other sets and back.
constexpr std::array<std::string_view, 8> kMarc8Words = {
    "P\xE1" "ere",        "\xE2" "etudes",           "Z\xE8" "urich",      "\xA1\xE2" "od\xE2z",
    "th\xE3\xE2" "e", "\x1B(SEFG\x1B(B", "\x1B(NVURNAL\x1B(B", "\x1B(2\x60\x61\x62\x1B(B"};

constexpr std::array<std::string_view, 12> kPlaces = {
    "New York", "London", "Berlin", "Paris", "Chicago", "Oxford",
    "Amsterdam", "Tokyo", "Washington, D.C.", "Boston", "Leipzig", "Philadelphia"};

constexpr std::array<std::string_view, 10> kLibraries = {"DLC", "NjP", "CtY", "MH", "ICU",
                                                          "NNC", "CU",  "MiU", "IU", "TxU"};

constexpr std::array<std::string_view, 8> kLocations = {"Main", "Stacks", "Annex", "Periodicals",
                                                         "Science", "Law", "Storage", "Reference"};

// One record under construction: directory and data grow side by side.
class RecordBuilder {
 public:
  void Clear() {
    directory_.clear();
    data_.clear();
  }

  void Control(std::string_view tag, std::string_view value) {
    const size_t start = data_.size();
    data_ += value;
    data_ += kFieldEnd;
    Enter(tag, start);
  }

  void Begin(std::string_view tag, char ind1, char ind2) {
    tag_ = tag;
    fieldStart_ = data_.size();
    data_ += ind1;
    data_ += ind2;
  }

  // A subfield whose value is appended by the caller through Value().
  std::string& Sub(char code) {
    data_ += kSubfield;
    data_ += code;
    return data_;
  }

  std::string& Sub(char code, std::string_view value) { return Sub(code) += value; }

  void End() {
    data_ += kFieldEnd;
    Enter(tag_, fieldStart_);
  }

  size_t FieldSize() const { return data_.size() - fieldStart_; }
  size_t Size() const { return 24 + directory_.size() + 1 + data_.size() + 1; }

  // Appends the finished record, leader first, to out; answers its length.
  size_t Emit(std::string_view type, std::string& out) const {
    const size_t base = 24 + directory_.size() + 1;
    const size_t length = base + data_.size() + 1;
    char leader[25];
    std::snprintf(leader, sizeof leader, "%05zun%.2s  22%05zu%s4500", length, type.data(), base,
                  type[1] == 's' ? "7a " : "3  ");
    out.append(leader, 24);
    out += directory_;
    out += kFieldEnd;
    out += data_;
    out += kRecordEnd;
    return length;
  }

 private:
  void Enter(std::string_view tag, size_t start) {
    char entry[13];
    std::snprintf(entry, sizeof entry, "%.3s%04zu%05zu", tag.data(), data_.size() - start, start);
    directory_.append(entry, 12);
  }

  std::string directory_;
  std::string data_;
  std::string_view tag_;
  size_t fieldStart_ = 0;
};

void AppendNumber(std::string& out, uint64_t n) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, n);
  out.append(digits, result.ptr);
}

void AppendPadded(std::string& out, uint64_t n, int width) {
  char digits[24];
  std::snprintf(digits, sizeof digits, "%0*llu", width, static_cast<unsigned long long>(n));
  out += digits;
}

void AppendWords(Random& random, std::string& out, uint32_t count, bool capital) {
  for (uint32_t i = 0; i < count; ++i) {
    if (i > 0) out += ' ';
    const std::string_view word = random.Pick(kWords);
    out += word;
    if (capital && (i == 0 || random.Chance(40))) out[out.size() - word.size()] -= 'a' - 'A';
  }
}

// An ISSN with a correct check digit, mostly in its usual form.
void AppendIssn(Random& random, std::string& out) {
  char digits[8];
  uint32_t sum = 0;
  for (int i = 0; i < 7; ++i) {
    digits[i] = static_cast<char>('0' + random.Below(10));
    sum += static_cast<uint32_t>(digits[i] - '0') * static_cast<uint32_t>(8 - i);
  }
  const uint32_t check = (11 - sum % 11) % 11;
  digits[7] = check == 10 ? 'X' : static_cast<char>('0' + check);
  out.append(digits, 4);
  if (random.Chance(90)) out += '-';
  out.append(digits + 4, 4);
}

struct Counts {
  uint64_t bytes = 0;
  uint64_t records = 0;
  uint64_t biblio = 0;
  uint64_t holdings = 0;
  uint64_t biblioWithoutIssn = 0;
  uint64_t outputLines = 0;
  uint64_t largest = 0;
  uint64_t over10000 = 0;
};

class Generator {
 public:
  Generator(uint64_t seed, bool marc8) : random_(seed), marc8_(marc8) {}

  // Appends one group (holdings records, then their bibliographic record).
  void Group(std::string& out, Counts& counts) {
    const uint64_t serial = ++groups_;
    control_.clear();
    switch (random_.Below(4)) {
      case 0: control_ = "ocm"; AppendPadded(control_, serial, 8); break;
      case 1: control_ = "ocn"; AppendPadded(control_, 100000000 + serial, 9); break;
      default: AppendNumber(control_, 1000000 + serial * 7); break;
    }
    const uint32_t holdingsCount = random_.Between(1, 3);
    for (uint32_t i = 0; i < holdingsCount; ++i) Count(Holdings(out), counts);
    counts.holdings += holdingsCount;
    uint32_t issns = 0;
    Count(Biblio(out, issns), counts);
    ++counts.biblio;
    if (issns == 0) ++counts.biblioWithoutIssn;
    counts.outputLines += std::max<uint32_t>(issns, 1);
  }

 private:
  static void Count(size_t length, Counts& counts) {
    counts.bytes += length;
    ++counts.records;
    counts.largest = std::max<uint64_t>(counts.largest, length);
    if (length > 10000) ++counts.over10000;
  }

  // Most records fall between about 300 and 3000 characters; about one in
  // 2500 is a large one above 10000.
  size_t Target(size_t low, size_t high) {
    if (random_.Below(2500) == 0) return random_.Between(10500, kLargestTarget);
    return random_.Skewed(low, high);
  }

  size_t Holdings(std::string& out) {
    const size_t target = Target(250, 2000);
    record_.Clear();
    std::string& id = scratch_;
    id.clear();
    AppendPadded(id, ++holdingsSerial_, 9);
    record_.Control("001", id);
    record_.Control("004", control_);
    record_.Control("008", "0105154p    8   4001aa   0000000");

    record_.Begin("852", random_.Chance(70) ? '0' : '8', random_.Chance(50) ? ' ' : '1');
    record_.Sub('a', random_.Pick(kLibraries));
    record_.Sub('b', random_.Pick(kLocations));
    std::string& call = record_.Sub('h');
    call += static_cast<char>('A' + random_.Below(26));
    if (random_.Chance(60)) call += static_cast<char>('A' + random_.Below(26));
    AppendNumber(call, random_.Between(1, 9999));
    if (random_.Chance(40)) {
      std::string& item = record_.Sub('i');
      item += '.';
      item += static_cast<char>('A' + random_.Below(26));
      AppendNumber(item, random_.Between(1, 99));
    }
    if (random_.Chance(30)) AppendNumber(record_.Sub('t'), random_.Between(1, 4));
    if (random_.Chance(15)) record_.Sub('z', "Current issues in periodicals room");
    record_.End();

    // Summary holdings: one 866 per run of volumes, as many as reach the size.
    uint32_t volume = random_.Between(1, 40);
    uint32_t year = random_.Between(1850, 1960);
    do {
      record_.Begin("866", '4', static_cast<char>('0' + random_.Below(3)));
      record_.Sub('8', "0");
      std::string& range = record_.Sub('a');
      do {
        const uint32_t span = random_.Between(1, 12);
        range += "v.";
        AppendNumber(range, volume);
        range += '(';
        AppendNumber(range, year);
        range += ")-v.";
        AppendNumber(range, volume + span);
        range += '(';
        AppendNumber(range, year + span);
        range += ')';
        volume += span + random_.Between(1, 3);
        year += span + random_.Between(1, 3);
        if (random_.Chance(60) || record_.FieldSize() > 400) break;
        range += "; ";
      } while (true);
      if (random_.Chance(30)) {
        std::string& note = record_.Sub('z');
        note += "Lacks v.";
        AppendNumber(note, volume - random_.Between(1, 4));
        if (random_.Chance(30)) note += ", some issues wanting";
        if (marc8_ && random_.Chance(30)) (note += ' ') += random_.Pick(kMarc8Words);
      }
      record_.End();
    } while (record_.Size() < target);
    return record_.Emit("y ", out);
  }

  // Answers the record's length; issns receives the number of 022 fields.
  size_t Biblio(std::string& out, uint32_t& issns) {
    const size_t target = Target(300, 3000);
    record_.Clear();
    record_.Control("001", control_);
    std::string& fixed = scratch_;
    fixed = "850101c";
    AppendNumber(fixed, random_.Between(1850, 1995));
    fixed += "9999nyuqr p       0   a0eng  ";
    record_.Control("008", fixed);

    const uint32_t roll = random_.Below(100);
    issns = roll < 10 ? 0 : roll < 25 ? 2 : 1;
    for (uint32_t i = 0; i < issns; ++i) {
      record_.Begin("022", random_.Chance(80) ? '0' : ' ', ' ');
      AppendIssn(random_, record_.Sub('a'));
      if (random_.Chance(10)) AppendIssn(random_, record_.Sub('y'));
      record_.End();
    }

    record_.Begin("040", ' ', ' ');
    record_.Sub('a', random_.Pick(kLibraries));
    record_.Sub('c', random_.Pick(kLibraries));
    record_.End();

    const bool article = random_.Chance(25);
    record_.Begin("245", '0', article ? '4' : '0');
    std::string& title = record_.Sub('a');
    if (article) title += "The ";
    AppendWords(random_, title, random_.Between(1, 6), true);
    if (marc8_ && random_.Chance(50)) (title += ' ') += random_.Pick(kMarc8Words);
    if (random_.Chance(40)) {
      title += " :";
      AppendWords(random_, record_.Sub('b'), random_.Between(2, 8), false);
    }
    if (random_.Chance(15)) {
      record_.Sub('n', "Series ") += static_cast<char>('A' + random_.Below(6));
      if (random_.Chance(60)) AppendWords(random_, record_.Sub('p'), random_.Between(1, 3), true);
    }
    record_.End();

    record_.Begin("260", ' ', ' ');
    record_.Sub('a', random_.Pick(kPlaces)) += " :";
    AppendWords(random_, record_.Sub('b'), random_.Between(2, 5), true);
    record_.End();

    while (record_.Size() < target) Filler(target - record_.Size());
    return record_.Emit("as", out);
  }

  // One field of notes, subjects or linked titles, sized toward what is missing.
  void Filler(size_t missing) {
    static constexpr std::array<std::string_view, 8> kTags = {"310", "362", "500", "500",
                                                              "650", "650", "710", "780"};
    const std::string_view tag = random_.Pick(kTags);
    record_.Begin(tag, ' ', tag == "650" ? '0' : ' ');
    const size_t words = std::clamp<size_t>(missing / 9, 2, 40);
    std::string& text = record_.Sub('a');
    AppendWords(random_, text, random_.Between(2, static_cast<uint32_t>(words)), true);
    // Long notes make the large records: one field of up to half of what is missing.
    while (tag == "500" && missing > 600 && record_.FieldSize() < std::min(missing, kFieldLimit) / 2) {
      text += ' ';
      AppendWords(random_, text, 30, false);
    }
    if (tag == "650" && random_.Chance(60)) {
      AppendWords(random_, record_.Sub('x'), random_.Between(1, 3), true);
      AppendWords(random_, record_.Sub('v'), 1, true);
    } else if (tag == "780") {
      std::string& link = record_.Sub('x');
      AppendIssn(random_, link);
      AppendNumber(record_.Sub('w'), random_.Between(1000, 99999999));
    }
    record_.End();
  }

  Random random_;
  const bool marc8_;
  RecordBuilder record_;
  std::string control_;
  std::string scratch_;
  uint64_t groups_ = 0;
  uint64_t holdingsSerial_ = 0;
};

int Usage() {
  std::fprintf(stderr,
               "usage: zeb_bench_generate --size MB --out PATH [--seed N] [--marc8 1]\n"
               "       zeb_bench_generate --count PATH\n");
  return 2;
}

bool ParseNumber(const char* text, uint64_t& value) {
  const char* end = text + std::strlen(text);
  const auto result = std::from_chars(text, end, value);
  return result.ec == std::errc() && result.ptr == end;
}

// Walks the length fields of an ISO 2709 file; stops at the first that is
// not five digits or whose record runs past the end of the file.
int CountRecords(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    std::fprintf(stderr, "cannot open %s: %s\n", path, std::strerror(errno));
    return 1;
  }
  std::fseek(file, 0, SEEK_END);
  const auto size = static_cast<uint64_t>(std::max(std::ftell(file), 0L));
  std::rewind(file);
  uint64_t records = 0;
  uint64_t bytes = 0;
  char length[5];
  while (std::fread(length, 1, 5, file) == 5) {
    uint32_t value = 0;
    const auto result = std::from_chars(length, length + 5, value);
    if (result.ec != std::errc() || result.ptr != length + 5 || value <= 5 || bytes + value > size) break;
    if (std::fseek(file, static_cast<long>(value - 5), SEEK_CUR) != 0) break;
    bytes += value;
    ++records;
  }
  std::fclose(file);
  std::printf("records %llu\nrecord_bytes %llu\nbytes %llu\n", static_cast<unsigned long long>(records),
              static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(size));
  return 0;
}

bool WriteMeta(const std::string& path, uint64_t seed, uint64_t sizeMb, const Counts& counts) {
  std::FILE* meta = std::fopen(path.c_str(), "w");
  if (meta == nullptr) return false;
  const auto u = [](uint64_t n) { return static_cast<unsigned long long>(n); };
  std::fprintf(meta,
               "seed %llu\nsize_mb %llu\nbytes %llu\nrecords %llu\nbiblio %llu\nholdings %llu\n"
               "biblio_without_issn %llu\noutput_lines %llu\nlargest_record %llu\nrecords_over_10000 %llu\n",
               u(seed), u(sizeMb), u(counts.bytes), u(counts.records), u(counts.biblio),
               u(counts.holdings), u(counts.biblioWithoutIssn), u(counts.outputLines),
               u(counts.largest), u(counts.over10000));
  return std::fclose(meta) == 0;
}

int Generate(const std::string& path, uint64_t sizeMb, uint64_t seed, bool marc8) {
  // Written under a temporary name and renamed at the end, so an interrupted
  // run never leaves a file that looks complete.
  const std::string partial = path + ".partial";
  std::FILE* file = std::fopen(partial.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "cannot create %s: %s\n", partial.c_str(), std::strerror(errno));
    return 1;
  }
  Generator generator(seed, marc8);
  Counts counts;
  std::string chunk;
  constexpr size_t kChunk = 8 << 20;
  chunk.reserve(kChunk + 4 * kLargestTarget * 4);
  const uint64_t wanted = sizeMb * kMegabyte;
  bool ok = true;
  while (ok && counts.bytes < wanted) {
    generator.Group(chunk, counts);
    if (chunk.size() >= kChunk || counts.bytes >= wanted) {
      ok = std::fwrite(chunk.data(), 1, chunk.size(), file) == chunk.size();
      chunk.clear();
    }
  }
  ok = std::fclose(file) == 0 && ok;
  ok = ok && WriteMeta(path + ".meta", seed, sizeMb, counts);
  ok = ok && std::rename(partial.c_str(), path.c_str()) == 0;
  if (!ok) {
    std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    std::remove(partial.c_str());
    return 1;
  }
  std::printf("%s: %llu records (%llu bibliographic, %llu holdings), %llu bytes\n", path.c_str(),
              static_cast<unsigned long long>(counts.records),
              static_cast<unsigned long long>(counts.biblio),
              static_cast<unsigned long long>(counts.holdings),
              static_cast<unsigned long long>(counts.bytes));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t sizeMb = 0;
  uint64_t seed = 1;
  const char* out = nullptr;
  const char* count = nullptr;
  uint64_t marc8 = 0;
  // Options come in pairs: a name, then its value.
  for (int i = 1; i < argc; i += 2) {
    const std::string_view arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (value == nullptr) return Usage();
    if (arg == "--size" && ParseNumber(value, sizeMb) && sizeMb > 0) {
    } else if (arg == "--seed" && ParseNumber(value, seed)) {
    } else if (arg == "--marc8" && ParseNumber(value, marc8) && marc8 <= 1) {
    } else if (arg == "--out") {
      out = value;
    } else if (arg == "--count") {
      count = value;
    } else {
      return Usage();
    }
  }
  if (count != nullptr) return CountRecords(count);
  if (out == nullptr || sizeMb == 0) return Usage();
  return Generate(out, sizeMb, seed, marc8 == 1);
}
