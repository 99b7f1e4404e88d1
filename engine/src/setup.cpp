#include "setup.h"

#include <algorithm>

#include "ascii.h"
#include "formats.h"
#include "messages.h"
#include "numbers.h"

namespace zeb {

namespace {

bool KeptInFieldList(char c) {
  return ascii::IsLetter(c) || ascii::IsDigit(c) || c == '/' || c == ',' || c == kLineEndMark;
}

bool RowInUse(int16_t row) { return row >= 0 && row < formatTable().count; }

void HoldingsDefaults(FieldGroup& group, int16_t row) {
  const MessageFieldSpec* specs = formatTable().specs[row];
  group.count = std::clamp<int16_t>(specs[0].tag, 0, kGroupItems);
  for (int k = 1; k <= group.count; ++k)
    group.items[k] = FieldItem{specs[k].tag, std::string(FieldText(specs[k].text, sizeof specs[k].text))};
}

void BiblioDefaults(FieldGroup& group, int16_t row) {
  const FormatEntry& entry = formatTable().rows[row];
  group.count = 2;
  group.items[1] = FieldItem{entry.issnTag, std::string(FieldText(entry.issnSubfields, sizeof entry.issnSubfields))};
  group.items[2] = FieldItem{entry.titleTag, std::string(FieldText(entry.titleSubfields, sizeof entry.titleSubfields))};
}

}  // namespace

void SetupLine(FieldGroup& target, std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  std::copy_if(text.begin(), text.end(), std::back_inserter(kept), KeptInFieldList);

  target = FieldGroup{};
  std::string_view rest = kept;
  // A comma at the very end closes the last item without opening another.
  while (!rest.empty() && target.count < kGroupItems) {
    size_t comma = rest.find(',');
    std::string_view piece = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);

    FieldItem& item = target.items[++target.count];
    size_t slash = piece.find('/');
    item.tag = TagNumber(piece.substr(0, slash));
    if (slash != std::string_view::npos) item.subfields = std::string(piece.substr(slash + 1));
  }
}

int16_t SetupRun(RunSettings& settings) {
  const ConfigTexts& config = engine().config;
  FieldSelections& fields = settings.fields;
  fields = {};

  // The type comes from the caller; one that names no row must not be read.
  if (!RowInUse(settings.marcType)) {
    EmitMessage(Compose(msg::kUnknownType, settings.marcType, kLineEnd));
    return 0;
  }

  // The two group messages name the format asked for, before key F replaces it.
  const std::string askedFor = FormatName(settings.marcType);
  if (config.holdingsList) {
    EmitMessage(Compose(msg::kHoldingsFromConfig, kLineEnd));
    SetupLine(fields.group[kHoldingsGroup], *config.holdingsList);
  } else {
    EmitMessage(Compose(msg::kDefaultHoldings, askedFor.c_str(), kLineEnd));
  }
  if (config.biblioList) {
    EmitMessage(Compose(msg::kBiblioFromConfig, kLineEnd));
    SetupLine(fields.group[kBiblioGroup], *config.biblioList);
  } else {
    EmitMessage(Compose(msg::kDefaultBiblio, askedFor.c_str(), kLineEnd));
  }

  if (config.marcTypeText) {
    settings.marcType = Low16(AtoiView(*config.marcTypeText));
    if (!RowInUse(settings.marcType)) {
      EmitMessage(Compose(msg::kUnknownTypeFromConfig, settings.marcType, kLineEnd));
      return 0;
    }
    EmitMessage(Compose(msg::kTypeFromConfig, FormatName(settings.marcType).c_str(), kLineEnd));
  }

  // Defaults come from the format in force now, key F included; so does the
  // holdings-link flag, unless the biblio fields come from holdout.cfg, where
  // key S sets it.
  settings.holdingsLink = config.holdingsLink;
  // Key R turns it on for every run; the caller may ask for it too.
  settings.recover = settings.recover || config.recover;
  // Key C sets the characters of a run that asks for the records' own. A
  // name it does not know refuses the run, as key F's does: running on
  // would write characters other than those asked for.
  if (config.charsetText) {
    const int32_t charset = CharsetByName(*config.charsetText);
    if (charset < 0) {
      EmitMessage(Compose(msg::kUnknownCharsetFromConfig, config.charsetText->c_str(), kLineEnd));
      return 0;
    }
    if (settings.charset == OutputCharset::kAsRead && charset != ZEB_CHARSET_AS_READ) {
      settings.charset = static_cast<OutputCharset>(charset);
      EmitMessage(Compose(msg::kCharsetFromConfig, kCharsetNames[charset].data(), kLineEnd));
    }
  }
  // The message texts of holdout.cfg are for the holdings load; a conversion
  // writes them empty, keeping only the blank after the preceding one.
  if (config.preceding) settings.precedingText.emplace();
  if (config.override) settings.overrideText.emplace();
  if (fields.group[kHoldingsGroup].count == 0) HoldingsDefaults(fields.group[kHoldingsGroup], settings.marcType);
  if (fields.group[kBiblioGroup].count == 0) {
    BiblioDefaults(fields.group[kBiblioGroup], settings.marcType);
    settings.holdingsLink = formatTable().rows[settings.marcType].holdingsLink;
  }
  return 1;
}

}  // namespace zeb
