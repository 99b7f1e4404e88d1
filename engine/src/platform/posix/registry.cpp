/*
 * Reads the machine registry from a text file in the registry editor's export format.
 * ReadRegistryKey decodes the bytes to UTF-8 and checks the header line. It then walks the
 * remaining lines, tracking whether the current section names the wanted key and whether a hex
 * value's continuation lines are still running. Text values inside matching sections go through
 * StoreValue, which merges names without regard to case. OpenMachineKey reads the file that
 * RegistryFileName names and wraps the values in a FileRegistryKey, which answers enumeration by
 * index into the stored list.
 */
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/platform.h"
#include "ascii.h"
#include "charset.h"
#include "platform/posix/registry_file.h"

namespace zeb::platform {

namespace {

using ascii::IsBlank;
using ascii::SameIgnoringCase;
using charset::AppendUtf8;

// A section path must be exactly this prefix plus the key name, both compared without regard to
// case: "[hkey_local_machine\Soft]" matches keyName "Soft", but not "So" or "Software".
constexpr std::string_view kMachineHive = "HKEY_LOCAL_MACHINE\\";

// Carriage returns go too, so lines ending in CR LF compare like lines ending in LF.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The file's text as UTF-8, without a byte-order mark.
std::string DecodeText(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return std::string(bytes.substr(3));
  // Without a UTF-16LE mark the bytes are taken as UTF-8 already.
  if (!bytes.starts_with("\xFF\xFE")) return std::string(bytes);
  std::string out;
  auto unit = [&](size_t i) {
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
  };
  // Reads little-endian pairs after the two-byte mark; a final odd byte is left out.
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    uint32_t cp = unit(i);
    // A high surrogate followed by a low one makes one code point: 0xD83D then 0xDE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < bytes.size()) {
      uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    AppendUtf8(out, cp);
  }
  return out;
}

// Reads a quoted text with \\ and \" escapes from the start of s (which must
// be a double quote); answers it and leaves s after the closing quote.
// Another backslash stays as it is. Nothing when the quote is not closed.
std::optional<std::string> TakeQuoted(std::string_view& s) {
  if (s.empty() || s.front() != '"') return std::nullopt;
  std::string text;
  for (size_t i = 1; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      s.remove_prefix(i + 1);
      return text;
    }
    // Only these two escapes collapse, so "a\\b" gives a\b and "a\nb" keeps both characters of \n.
    if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) c = s[++i];
    text += c;
  }
  return std::nullopt;
}

struct ValueLine {
  std::string name;
  std::optional<std::string> text;  // absent for other kinds of value
  bool continues = false;           // a hex list going on in the next line
};

// "@" names the default value with an empty name. Data that is not quoted (dword:, hex:, -) leaves
// text empty, and a trailing backslash marks that its list goes on. Nothing when the name or "="
// is missing, or when text follows the closing quote.
std::optional<ValueLine> ParseValueLine(std::string_view line) {
  ValueLine v;
  if (line.starts_with('@')) {
    line.remove_prefix(1);
  } else {
    auto name = TakeQuoted(line);
    if (!name) return std::nullopt;
    v.name = std::move(*name);
  }
  line = Trim(line);
  if (!line.starts_with('=')) return std::nullopt;
  line = Trim(line.substr(1));
  if (line.starts_with('"')) {
    v.text = TakeQuoted(line);
    if (!v.text || !Trim(line).empty()) return std::nullopt;
    return v;
  }
  v.continues = line.ends_with('\\');
  return v;
}

// Needs v.text set. "Path" then "PATH" keeps the first entry's place and spelling and takes the
// later data.
void StoreValue(RegistryValues& values, ValueLine&& v) {
  for (auto& [name, data] : values) {
    if (SameIgnoringCase(name, v.name)) {
      data = std::move(*v.text);
      return;
    }
  }
  values.emplace_back(std::move(v.name), std::move(*v.text));
}

}  // namespace

std::optional<RegistryValues> ReadRegistryKey(std::string_view fileBytes, std::string_view keyName) {
  const std::string text = DecodeText(fileBytes);
  std::string_view rest = text;
  auto nextLine = [&rest]() {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    return Trim(line);
  };

  std::string_view header;
  // Skips blank lines; the first non-blank line must be the header, and an empty file fails the
  // check below.
  while (!rest.empty() && (header = nextLine()).empty()) {
  }
  if (header != "REGEDIT4" && header != "Windows Registry Editor Version 5.00") return std::nullopt;

  // Stays empty until a matching section appears: a file without the key answers nothing, while a
  // matching section holding no values answers an empty list.
  std::optional<RegistryValues> values;
  bool inKey = false;
  bool continuing = false;
  while (!rest.empty()) {
    std::string_view line = nextLine();
    // Skips continuation lines until one no longer ends in a backslash.
    if (continuing) {
      continuing = line.ends_with('\\');
      continue;
    }
    if (line.empty() || line.starts_with(';')) continue;
    // Any section line ends the previous key, even one without a closing bracket.
    if (line.starts_with('[')) {
      inKey = false;
      if (!line.ends_with(']')) continue;
      std::string_view path = line.substr(1, line.size() - 2);
      if (path.size() == kMachineHive.size() + keyName.size() &&
          SameIgnoringCase(path.substr(0, kMachineHive.size()), kMachineHive) &&
          SameIgnoringCase(path.substr(kMachineHive.size()), keyName)) {
        inKey = true;
        if (!values) values.emplace();
      }
      continue;
    }
    std::optional<ValueLine> v = ParseValueLine(line);
    if (!v) continue;
    continuing = v->continues;
    // Values outside the key are still parsed, so that their continuation lines are recognised.
    if (inKey && v->text) StoreValue(*values, std::move(*v));
  }
  return values;
}

namespace {

class FileRegistryKey final : public RegistryKey {
 public:
  explicit FileRegistryKey(RegistryValues values) : values_(std::move(values)) {}

  // Both sizes must stay below their capacity, leaving room for a terminator: a 9-byte name fits a
  // capacity of 10, and a 10-byte one answers MoreData.
  EnumStatus EnumValue(uint32_t index, size_t nameCapacity, size_t dataCapacity, std::string& name,
                       std::string& data) const override {
    name.clear();
    data.clear();
    if (index >= values_.size()) return EnumStatus::NoMoreItems;
    const auto& [n, d] = values_[index];
    if (n.size() >= nameCapacity || d.size() >= dataCapacity) return EnumStatus::MoreData;
    name = n;
    data = d;
    return EnumStatus::Ok;
  }

 private:
  RegistryValues values_;
};

}  // namespace

std::string RegistryFileName() {
  const char* path = std::getenv("ZEBRINET_REGISTRY");
  // A variable that is set but empty counts as unset.
  return path && *path ? path : kDefaultRegistryFile;
}

std::unique_ptr<RegistryKey> OpenMachineKey(const std::string& keyName) {
  std::ifstream in(RegistryFileName(), std::ios::binary);
  if (!in) return nullptr;
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // A read error answers nothing, as a missing file or one that is not a registry file does.
  if (in.bad()) return nullptr;
  std::optional<RegistryValues> values = ReadRegistryKey(bytes, keyName);
  if (!values) return nullptr;
  return std::make_unique<FileRegistryKey>(std::move(*values));
}

}  // namespace zeb::platform
