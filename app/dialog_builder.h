// Turns a dialog template into windows, and binds controls to the members
// that hold their values (the toolkit's validators do the exchange: the
// window's TransferDataToWindow / TransferDataFromWindow move every bound
// value at once).
#pragma once

#include <wx/arrstr.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <cstdint>

#include "templates/dialog_template.h"

class wxChoice;
class wxWindow;

namespace zeb::app {

// A template rectangle in pixels for controls on `window`, by the toolkit's
// dialog-unit conversion (based on the font of the window's top-level
// parent).
wxRect DialogRectToPixels(wxWindow* window, const DialogRect& rect);

// Creates every control of `tmpl` as a child of `parent`, in template
// order, and gives `parent` the template's size as its minimum size.
void BuildControls(wxWindow* parent, const DialogTemplate& tmpl);

// Where `name` goes in a list kept in alphabetical order: after every entry
// that is not greater without regard to case, so equal names keep the
// order in which they were added.
size_t SortedInsertPosition(const wxArrayString& entries, const wxString& name);

// Adds `text` to a list marked kSorted at its alphabetical place (see
// SortedInsertPosition) with `data` as its item data; answers its index.
int InsertSorted(wxChoice* list, const wxString& text, intptr_t data);

// The item data of entry `index` of a list filled by InsertSorted.
intptr_t ItemData(const wxChoice* list, int index);

// Exchanges the text of control `id` of `parent` with `member`. A control
// that takes only digits keeps doing so.
void BindText(wxWindow* parent, int id, wxString* member);

}  // namespace zeb::app
