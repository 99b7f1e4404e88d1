// The library's string table (texts 1 to 21): the registry key of the Perl
// installation, the command-line templates of hdm.bat and the script names.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace zeb {

// The texts as the source holds them (string_table.inc). Windows reads them
// from the library's string resource, compiled from the same list; other
// platforms serve them from here.
inline constexpr std::array<std::string_view, 22> kEngineTexts = [] {
  std::array<std::string_view, 22> texts{};
#define ZEB_ENGINE_TEXT(id, text) texts[id] = text;
#include "string_table.inc"
#undef ZEB_ENGINE_TEXT
  return texts;
}();

// The text with that number, from the library's own string table; empty for
// a number the table does not hold.
std::string LoadEngineString(int id);

// Numbers of the texts, by use.
enum EngineString : int {
  kMainTemplate = 1,        // hdm.pl line without options; 7 to 13 add them (see MainTemplateId)
  kPerlRegistryKey = 2,
  kPerlPathValue = 3,
  kImportTemplate = 4,
  kIndexTemplate = 5,
  kDefaultFilterScript = 14,
  kFilterTemplate = 15,     // with a delimiter
  kFilterTemplateBare = 16, // without one
  kFilterOutput = 18,
  kMainScript = 19,
  kImportScript = 20,
  kIndexScript = 21,
};

// The hdm.pl template for an option key: 4 for the preceding text, plus 2 for
// the default message, plus 1 for the delimiter (0 to 7).
constexpr int MainTemplateId(int key) { return key == 0 ? kMainTemplate : 6 + key; }

}  // namespace zeb
