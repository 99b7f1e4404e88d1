// Process-wide engine state: what the exports' contract keeps from one call
// to the next. One engine per process, one call at a time, so the pieces
// live in plain globals. Each piece has exactly one writer; everything else
// only reads it:
//
//   engineDirectory     LoadEngine (frame.cpp), at load
//   dataDirectory, userDataFolder, settingsFile
//                       LoadEngine, at load (data_folder.h)
//   config              config.cpp: ReadConfigFile and ClearConfigTexts at
//                       load and unload; a run only reads it
//   callback, userValue RegisterCallback (messages.cpp)
//
// Elsewhere: the format table's writers are LoadFormatTable and StoreFormat
// (formats.cpp), the filter script name's is FilterScriptName (batch.cpp),
// and RunConvert alone marks a conversion underway (convert.cpp).
// Everything a conversion settles or changes belongs to its Conversion
// (run.h).
#pragma once

#include "zebconv.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zeb {

// One (tag, subfield list) item of a field group. An absent list takes every
// subfield; a present empty list takes none.
struct FieldItem {
  int16_t tag = 0;
  std::optional<std::string> subfields;
};

constexpr int kGroupItems = 5;
constexpr int kHoldingsGroup = 0;
constexpr int kBiblioGroup = 1;

// Items are numbered 1..5; items[0] is never used.
struct FieldGroup {
  int16_t count = 0;
  FieldItem items[kGroupItems + 1];
};

struct FieldSelections {
  FieldGroup group[2];  // kHoldingsGroup, kBiblioGroup
};

// Settings from holdout.cfg; texts absent where the file has no such key.
struct ConfigTexts {
  std::optional<std::string> preceding;     // key I
  std::optional<std::string> override;      // key D
  std::optional<std::string> biblioList;    // key B
  std::optional<std::string> holdingsList;  // key H
  std::optional<std::string> marcTypeText;  // key F
  std::optional<std::string> charsetText;   // key C: the characters of the output
  int16_t holdingsLink = 0;                 // key S
  bool recover = false;                     // key R: go on past damaged records
};

struct EngineState {
  std::string engineDirectory;  // folder of the library file, ending with its separator
  std::string dataDirectory;    // where holdings.dat and hdm.bat go, ending with its separator
  bool userDataFolder = false;  // dataDirectory is the user's own folder, made on first use
  std::string settingsFile;     // the holdout.cfg read at load
  ConfigTexts config;
  ProgressCallback callback = nullptr;
  intptr_t userValue = 0;
};

// Made on first use: GCC 12 zeroes constinit objects holding texts in a
// shared library.
inline EngineState& engine() {
  static EngineState state;
  return state;
}

}  // namespace zeb
