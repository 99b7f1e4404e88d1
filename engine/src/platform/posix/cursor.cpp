#include "platform/platform.h"

namespace zeb::platform {

// There is no system-wide wait cursor here; the program shows its own.
void ShowWaitCursor() {}
void RestoreCursor() {}

}  // namespace zeb::platform
