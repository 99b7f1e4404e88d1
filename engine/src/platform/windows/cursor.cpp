/*
 * Shows the wait cursor, then restores the cursor it replaced; calls must alternate, since one
 * variable holds it.
 */
#include "platform/platform.h"
#include "platform/windows/win.h"

namespace zeb::platform {

namespace {
HCURSOR previousCursor = nullptr;
}

void ShowWaitCursor() {
  previousCursor = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  ShowCursor(TRUE);
}

void RestoreCursor() {
  ShowCursor(FALSE);
  SetCursor(previousCursor);
  previousCursor = nullptr;
}

}  // namespace zeb::platform
