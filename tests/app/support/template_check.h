// Checks that a page or dialog built from a template has exactly the
// template's controls.
#pragma once

#include "templates/dialog_template.h"

class wxWindow;

namespace zeb::app::testing {

// Expects `window`'s children to be the controls of `tmpl`, one for one and
// in template order (the order the Tab key follows): each with the
// template's number, kind and position, and the template's text where the
// control shows a fixed one.
void ExpectControlsFollowTemplate(wxWindow* window, const DialogTemplate& tmpl);

}  // namespace zeb::app::testing
