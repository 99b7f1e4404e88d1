// Process-wide engine state. One engine per process, one call at a time, so
// the pieces live in plain globals reached through these accessors. Each
// piece is owned (changed) by one module; the others only read it.
#pragma once

#include "zebconv.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zeb {

class TextFile;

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

// Texts from holdout.cfg; absent where the file has no such key.
struct ConfigTexts {
  std::optional<std::string> preceding;     // key I
  std::optional<std::string> override;      // key D
  std::optional<std::string> biblioList;    // key B
  std::optional<std::string> holdingsList;  // key H
  std::optional<std::string> logFileName;   // key L
  std::optional<std::string> marcTypeText;  // key F
};

struct EngineState {
  std::string engineDirectory;  // folder of the library file, ending with its separator
  int16_t marcType = 0;
  FieldSelections fields;
  ConfigTexts config;
  int16_t holdingsLink = 0;  // key S, then the run's format
  int16_t intervening = 0;
  ProgressCallback callback = nullptr;
  intptr_t userValue = 0;
  std::string lineEnd;  // empty until the first run, then "\r\n"
};

// State of one conversion run, reset at its start.
struct RunState {
  TextFile* input = nullptr;
  TextFile* output = nullptr;
  TextFile* log = nullptr;  // none when the run keeps no log
  int32_t recordsProcessed = 0;
  int32_t recordsOutput = 0;
  int32_t errors = 0;
  int32_t warnings = 0;
  int16_t haltCode = 0;     // 0 go on; 7 store full; 10 out of memory; 13 short record
  int16_t currentRow = 0;   // pending row of the record being handled
  bool fullNoticeGiven = false;
};

// The accessors are inline because the conversion reaches them for every
// subfield. The run state holds no texts and is constant-initialized (zero),
// so it needs no guard; the engine state is made on first use.
extern constinit RunState runState;

inline EngineState& engine() {
  static EngineState state;
  return state;
}
inline RunState& run() { return runState; }

}  // namespace zeb
