// Checks that a page or dialog was built from its template.
#pragma once

#include "templates/dialog_template.h"

class wxWindow;

namespace zeb::app::testing {

// `window`'s children are the controls of `tmpl`, one for one and in
// template order (the order the Tab key follows): each with the template's
// number, kind and position, and (where a control shows one) its text. A check box
// whose text goes on several lines may show it broken between words, and
// then fits its width.
void ExpectControlsFollowTemplate(wxWindow* window, const DialogTemplate& tmpl);

}  // namespace zeb::app::testing
