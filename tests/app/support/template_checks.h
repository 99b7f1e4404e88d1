// Checks that a page or dialog was built from its template.
#pragma once

#include "templates/dialog_template.h"

class wxWindow;

namespace zeb::app::testing {

// Every numbered control of `tmpl` is a child of `window`, of its kind, at
// its place, and (where a control shows one) with its text. A check box
// whose text goes on several lines may show it broken between words, and
// then fits its width.
void ExpectControlsFollowTemplate(wxWindow* window, const DialogTemplate& tmpl);

}  // namespace zeb::app::testing
