/*
 * Builds the main window's icon bundle from two compiled-in XPM images; any other identifier gets
 * an empty bundle.
 */
#include "icons.h"

#include <wx/icon.h>

#include "resource.h"

#include "icons/zeb16.xpm"
#include "icons/zeb32.xpm"

namespace zeb::app {

wxIconBundle LoadZebIcons(int id) {
  wxIconBundle bundle;
  if (id != IDR_MAINFRAME) return bundle;
  bundle.AddIcon(wxIcon(zeb16_xpm));
  bundle.AddIcon(wxIcon(zeb32_xpm));
  return bundle;
}

}  // namespace zeb::app
