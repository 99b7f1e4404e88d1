// The dialog templates of ZEB, one data file each.
#pragma once

#include "templates/dialog_template.h"

namespace zeb::app {

extern const DialogTemplate kMarcConvertTemplate;  // 107

}  // namespace zeb::app
