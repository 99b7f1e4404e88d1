#include "state.h"

namespace zeb {

constinit RunState runState;

}  // namespace zeb
