#include "state.h"

namespace zeb {

EngineState& engine() {
  static EngineState state;
  return state;
}

RunState& run() {
  static RunState state;
  return state;
}

}  // namespace zeb
