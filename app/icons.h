// The program's icon, in the sizes the window system asks for.
#pragma once

#include <wx/iconbndl.h>

namespace zeb::app {

// Icon `id` (IDR_MAINFRAME) as a bundle of its 16x16 and 32x32 images; an
// empty bundle for any other number.
wxIconBundle LoadZebIcons(int id);

}  // namespace zeb::app
