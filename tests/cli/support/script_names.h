// Names in several scripts, as libraries write file names, folders and
// messages, for the tests that carry them through both programs.
#pragma once

#include <optional>
#include <string>

struct ScriptName {
  const char* language;
  std::string text;
  // Whether a load with it reaches Perl on a Western Windows (ANSI code
  // page 1252, OEM 437 or 850); none: depends on the OEM code page.
  std::optional<bool> westernWindows;
};

inline const ScriptName kScriptNames[] = {
    {"German", "Bestände Zeitschriften", true},
    {"French", "Périodiques reçus à Genève", true},
    {"Scandinavian", "Tidsskrifter Ærø Øst", std::nullopt},
    {"Greek", "Περιοδικά", false},
    {"Cyrillic", "Журналы", false},
};
