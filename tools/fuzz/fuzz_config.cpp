// Fuzz target: reading holdout.cfg and settling a run's fields from it.
//
// The input is the file's bytes. The settings read are compared with what the
// file's rules give, read here on their own: the first 1024 characters after
// the text-mode reading, lines of at most 255 characters (a longer line goes
// on as the next one), a key letter and a colon in the first column, a value
// that runs unchanged to the line's end, the first value of a text key and
// the last S value counting. Then the run setup must hand out its messages in
// order, refuse a MARC type that names no format, and fill the field groups
// as the field lists say: only letters, digits, "/", "," and "*" kept, items
// cut at every ",", at most five, a list that keeps nothing giving the
// format's defaults; key C's name told when it changes the characters or
// is unknown. The input is also read as a field list of its own.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config.h"
#include "formats.h"
#include "fuzz_support.h"
#include "setup.h"
#include "state.h"

namespace {

using zeb::FieldGroup;
using zeb::FieldItem;
using zeb::fuzz::AtoiWrapped16;
using zeb::fuzz::Check;

constexpr size_t kFileChars = zeb::kConfigTextChars;
constexpr size_t kLineChars = zeb::kConfigLineChars;

struct Settings {
  zeb::ConfigTexts texts;
  int16_t holdingsLink = 0;
};

Settings ExpectedSettings(std::string_view bytes) {
  std::string text = zeb::fuzz::TextModeRead(bytes).substr(0, kFileChars);
  text.resize(std::min(text.size(), text.find('\0')));
  std::vector<std::string_view> lines;
  for (std::string_view rest = text; !rest.empty();) {
    const std::string_view line = rest.substr(0, rest.find('\n'));
    if (line.size() > kLineChars) {
      lines.push_back(line.substr(0, kLineChars));
      rest.remove_prefix(kLineChars);
      continue;
    }
    lines.push_back(line);
    rest.remove_prefix(std::min(rest.size(), line.size() + 1));
  }
  Settings settings;
  for (std::string_view line : lines) {
    if (line.size() < 3 || line[1] != ':') continue;
    const std::string_view value = line.substr(2);
    std::optional<std::string>* target = nullptr;
    switch (line[0]) {
      case 'I': target = &settings.texts.preceding; break;
      case 'D': target = &settings.texts.override; break;
      case 'B': target = &settings.texts.biblioList; break;
      case 'H': target = &settings.texts.holdingsList; break;
      case 'F': target = &settings.texts.marcTypeText; break;
      case 'C': target = &settings.texts.charsetText; break;
      case 'S': settings.holdingsLink = static_cast<int16_t>(AtoiWrapped16(value)); break;
      default: break;
    }
    if (target && !*target) *target = std::string(value);
  }
  return settings;
}

bool SameTexts(const zeb::ConfigTexts& a, const zeb::ConfigTexts& b) {
  return a.preceding == b.preceding && a.override == b.override && a.biblioList == b.biblioList &&
         a.holdingsList == b.holdingsList && a.marcTypeText == b.marcTypeText && a.charsetText == b.charsetText;
}

bool Kept(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == ',' ||
         c == '*';
}

std::vector<FieldItem> ExpectedItems(std::string_view list) {
  std::string kept;
  std::copy_if(list.begin(), list.end(), std::back_inserter(kept), Kept);
  std::vector<FieldItem> items;
  for (std::string_view rest = kept; !rest.empty() && items.size() < zeb::kGroupItems;) {
    const size_t comma = rest.find(',');
    const std::string_view piece = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    const size_t slash = piece.find('/');
    FieldItem item;
    item.tag = static_cast<int16_t>(AtoiWrapped16(piece.substr(0, slash)));
    if (slash != std::string_view::npos) item.subfields = std::string(piece.substr(slash + 1));
    items.push_back(item);
  }
  return items;
}

bool GroupHolds(const FieldGroup& group, const std::vector<FieldItem>& items) {
  if (group.count != static_cast<int16_t>(items.size())) return false;
  for (int i = 1; i <= zeb::kGroupItems; ++i) {
    const FieldItem& got = group.items[i];
    const FieldItem want = i <= group.count ? items[static_cast<size_t>(i - 1)] : FieldItem{};
    if (got.tag != want.tag || got.subfields != want.subfields) return false;
  }
  return true;
}

// The built-in USMARC row, the run's format unless key F names another.
const std::vector<FieldItem> kDefaultHoldings = {{852, "abhIt"}, {866, "a"}, {866, "z*"}};
const std::vector<FieldItem> kDefaultBiblio = {{22, "a"}, {245, "anp"}};

void CheckSetup(const Settings& settings) {
  const zeb::ConfigTexts& texts = settings.texts;
  zeb::RunSettings run;
  run.marcType = 1;
  std::vector<std::string> messages = {
      texts.holdingsList ? "Config file overrides holdings fields defaults\r\n"
                         : "Using default holdings fields for type USMARC\r\n",
      texts.biblioList ? "Config file overrides biblio fields defaults\r\n"
                       : "Using default biblio fields for type USMARC\r\n"};
  bool runs = true;
  int16_t marcType = 1;
  if (texts.marcTypeText) {
    marcType = static_cast<int16_t>(AtoiWrapped16(*texts.marcTypeText));
    runs = marcType >= 0 && marcType < zeb::formatTable().count;
    messages.push_back(runs ? "MARC type set to " + zeb::FormatName(marcType) + " by config file\r\n"
                            : "Unknown MARC type :" + std::to_string(marcType) + ":specified by config file\r\n");
  }
  // Key C names the characters of the output, in any letter case; a name
  // it does not know is told and refuses the run, the records' own is quiet.
  if (runs && texts.charsetText) {
    const std::string_view names[] = {"as-read", "utf-8", "cp1252"};
    const std::string& name = *texts.charsetText;
    const auto same = [&](std::string_view known) {
      return std::equal(known.begin(), known.end(), name.begin(), name.end(), [](char k, char c) {
        return k == ((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c);
      });
    };
    const auto* found = std::find_if(std::begin(names), std::end(names), same);
    if (found == std::end(names)) {
      messages.push_back("Unknown characters setting :" + name + ": specified by config file\r\n");
      runs = false;
    } else if (found != std::begin(names)) {
      messages.push_back("Characters in the output set to " + std::string(*found) + " by config file\r\n");
    }
  }
  zeb::fuzz::ClearMessages();
  Check(zeb::SetupRun(run) == (runs ? 1 : 0), "SetupRun answers wrongly");
  Check(zeb::fuzz::Messages() == messages, "SetupRun hands out other messages");
  Check(run.marcType == marcType, "SetupRun leaves another MARC type");
  if (!runs) return;

  std::vector<FieldItem> holdings = texts.holdingsList ? ExpectedItems(*texts.holdingsList) : kDefaultHoldings;
  if (holdings.empty()) holdings = kDefaultHoldings;
  std::vector<FieldItem> biblio = texts.biblioList ? ExpectedItems(*texts.biblioList) : kDefaultBiblio;
  int16_t holdingsLink = settings.holdingsLink;
  if (biblio.empty()) biblio = kDefaultBiblio;
  if (!texts.biblioList || ExpectedItems(*texts.biblioList).empty()) holdingsLink = 1;
  Check(GroupHolds(run.fields.group[zeb::kHoldingsGroup], holdings), "the holdings group differs from its list");
  Check(GroupHolds(run.fields.group[zeb::kBiblioGroup], biblio), "the biblio group differs from its list");
  Check(run.holdingsLink == holdingsLink, "SetupRun leaves another holdings-link flag");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zeb::fuzz::LoadEngineOnce();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  zeb::EngineState& state = zeb::engine();
  const std::string path = state.engineDirectory + "holdout.cfg";
  zeb::fuzz::WriteFile(path, bytes);

  zeb::ClearConfigTexts();
  zeb::ReadConfigFile(path);
  const Settings expected = ExpectedSettings(bytes);
  Check(SameTexts(state.config, expected.texts), "the settings read differ from the file's rules");
  Check(state.config.holdingsLink == expected.holdingsLink,
        "the holdings-link flag read differs from the file's rules");

  CheckSetup(expected);

  // The whole input as a field list.
  zeb::FieldGroup group;
  zeb::SetupLine(group, bytes);
  Check(GroupHolds(group, ExpectedItems(bytes)), "SetupLine fills the group wrongly");
  return 0;
}
