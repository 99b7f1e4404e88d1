// The dialog templates of ZEB, one data file each.
#pragma once

#include "templates/dialog_template.h"

namespace zeb::app {

extern const DialogTemplate kTorvaGenerateTemplate;      // 106
extern const DialogTemplate kMarcConvertTemplate;        // 107
extern const DialogTemplate kFormatDefinitionTemplate;   // 130

}  // namespace zeb::app
