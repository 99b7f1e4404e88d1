#include "string_table.h"

#include "platform/platform.h"

namespace zeb {

namespace {

constexpr int CountPlaceholders(std::string_view text) {
  int n = 0;
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '%' && text[i + 1] == 's') ++n;
  return n;
}

// What the generation hands to each template: the Perl root twice, the
// engine's folder, then the hdm.pl line's input, fix-up list, output folder
// three times and configuration path, with the options its key adds; the
// import and index lines' output folder twice; the filter line's script,
// input and output, and its delimiter.
constexpr bool TemplatesTakeTheirValues() {
  for (int key = 0; key < 8; ++key) {
    int options = (key & 1) + ((key >> 1) & 1) + ((key >> 2) & 1);
    if (CountPlaceholders(kEngineTexts[static_cast<size_t>(MainTemplateId(key))]) != 9 + options) return false;
  }
  return CountPlaceholders(kEngineTexts[kImportTemplate]) == 5 && CountPlaceholders(kEngineTexts[kIndexTemplate]) == 5 &&
         CountPlaceholders(kEngineTexts[kFilterTemplate]) == 7 &&
         CountPlaceholders(kEngineTexts[kFilterTemplateBare]) == 6;
}
static_assert(TemplatesTakeTheirValues());

}  // namespace

std::string LoadEngineString(int id) { return platform::LibraryString(id); }

}  // namespace zeb
