#include "string_table.h"

#include <array>
#include <string_view>

namespace zeb {

namespace {

// Every command template is a printf-style text whose "%s" take, in order,
// the Perl root twice, then the line's own values. Numbers 6 and 17 are not
// used. The templates are whole lines, ending with a line feed.
constexpr std::array<std::string_view, 22> kTexts = {
    "",
    /* 1 */ R"("%s\bin\perl.exe" -I"%s\lib" "%shdm.pl" "%s" %s -o "%storva.dat"  -m "%storva.lhm" -l "%storva.log" -c "%s")" "\n",
    /* 2 */ R"(SOFTWARE\VARNEX INFORMATION\PERL5003)",
    /* 3 */ "Path",
    /* 4 */ R"("%s\bin\perl.exe" -I"%s\lib" "%slhdimport.pl" -s "%storva.dat" > "%storva.lhd" )" "\n",
    /* 5 */ R"("%s\bin\perl.exe" -I"%s\lib" -n "%slhindex.pl" < "%storva.lhm" > "%storva.lhi" )" "\n",
    /* 6 */ "",
    /* 7 */ R"("%s\bin\perl.exe" -I"%s\lib" "%shdm.pl" "%s" %s -o "%storva.dat"  -m "%storva.lhm" -l "%storva.log" -b %s -c "%s")" "\n",
    /* 8 */ R"("%s\bin\perl.exe" -I"%s\lib" "%shdm.pl" "%s" %s -o "%storva.dat"  -m "%storva.lhm" -l "%storva.log" -d "%s" -c "%s")" "\n",
    /* 9 */ R"("%s\bin\perl.exe" -I"%s\lib" "%shdm.pl" "%s" %s -o "%storva.dat"  -m "%storva.lhm" -l "%storva.log" -b %s -d "%s" -c "%s")" "\n",
    /* 10 */ R"("%s\bin\perl.exe" -I"%s\lib" "%shdm.pl" "%s" %s -o "%storva.dat"  -m "%storva.lhm" -l "%storva.log" -i "%s" -c "%s")" "\n",
    /* 11 */ R"("%s\bin\perl.exe" -I"%s\lib" "%shdm.pl" "%s" %s -o "%storva.dat"  -m "%storva.lhm" -l "%storva.log" -b %s -i "%s" -c "%s")" "\n",
    /* 12 */ R"("%s\bin\perl.exe" -I"%s\lib" "%shdm.pl" "%s" %s -o "%storva.dat"  -m "%storva.lhm" -l "%storva.log" -d "%s" -i "%s" -c "%s")" "\n",
    /* 13 */ R"("%s\bin\perl.exe" -I"%s\lib" "%shdm.pl" "%s" %s -o "%storva.dat"  -m "%storva.lhm" -l "%storva.log" -b %s -d "%s" -i "%s" -c "%s")" "\n",
    /* 14 */ "dedupekey.pl",
    /* 15 */ R"("%s\bin\perl.exe" -I"%s\lib" "%s%s"  -i "%s"  -o "%s" -b %s)" "\n",
    /* 16 */ R"("%s\bin\perl.exe" -I"%s\lib" "%s%s"  -i "%s"  -o "%s" )" "\n",
    /* 17 */ "",
    /* 18 */ "filtered.tmp",
    /* 19 */ "hdm.pl",
    /* 20 */ "lhdimport.pl",
    /* 21 */ "lhindex.pl",
};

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
    if (CountPlaceholders(kTexts[static_cast<size_t>(MainTemplateId(key))]) != 9 + options) return false;
  }
  return CountPlaceholders(kTexts[kImportTemplate]) == 5 && CountPlaceholders(kTexts[kIndexTemplate]) == 5 &&
         CountPlaceholders(kTexts[kFilterTemplate]) == 7 && CountPlaceholders(kTexts[kFilterTemplateBare]) == 6;
}
static_assert(TemplatesTakeTheirValues());

}  // namespace

std::string LoadEngineString(int id) {
  if (id < 1 || id >= static_cast<int>(kTexts.size())) return {};
  return std::string(kTexts[static_cast<size_t>(id)]);
}

}  // namespace zeb
