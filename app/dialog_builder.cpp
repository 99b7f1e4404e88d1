#include "dialog_builder.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textwrapper.h>
#include <wx/valtext.h>

#include <algorithm>

namespace zeb::app {

namespace {

long EditStyle(unsigned style) {
  long result = 0;
  if (style & kMultiLine) {
    result |= wxTE_MULTILINE;
    // A multi-line box that scrolls sideways keeps long lines whole.
    if (style & (kAutoHScroll | kHScroll)) result |= wxTE_DONTWRAP;
  }
  if (style & kReadOnly) result |= wxTE_READONLY;
  return result;
}

// `text` broken between words into lines that fit `width` pixels in
// `window`'s font.
class LineBreaker final : public wxTextWrapper {
 public:
  wxString Break(wxWindow* window, const wxString& text, int width) {
    m_text.clear();
    Wrap(window, text, width);
    return m_text;
  }

 protected:
  void OnOutputLine(const wxString& line) override { m_text += line; }
  void OnNewLine() override { m_text += '\n'; }

 private:
  wxString m_text;
};

void CreateControl(wxWindow* parent, const ControlTemplate& control) {
  const wxRect r = DialogRectToPixels(parent, control.rect);
  const wxString text = wxString::FromUTF8(control.text);
  switch (control.kind) {
    case ControlKind::GroupBox:
      new wxStaticBox(parent, control.id, text, r.GetPosition(), r.GetSize());
      break;
    case ControlKind::Label: {
      auto* label = new wxStaticText(parent, control.id, text, r.GetPosition(), r.GetSize(), wxST_NO_AUTORESIZE);
      // This desktop's font may be wider than the one the layout was drawn
      // with; a label grows rather than lose letters: to the right, or to
      // the left when a control stands right after it.
      const int needed = label->GetBestSize().GetWidth();
      if (needed > r.GetWidth()) {
        const int x = (control.style & kGrowLeft) ? std::max(0, r.GetRight() + 1 - needed) : r.GetX();
        label->SetSize(x, r.GetY(), needed, r.GetHeight());
      }
      break;
    }
    case ControlKind::Edit: {
      auto* edit = new wxTextCtrl(parent, control.id, text, r.GetPosition(), r.GetSize(), EditStyle(control.style));
      if (control.style & kDigitsOnly) edit->SetValidator(wxTextValidator(wxFILTER_DIGITS));
      break;
    }
    case ControlKind::PushButton:
      new wxButton(parent, control.id, text, r.GetPosition(), r.GetSize());
      break;
    case ControlKind::DefaultButton:
      (new wxButton(parent, control.id, text, r.GetPosition(), r.GetSize()))->SetDefault();
      break;
    case ControlKind::DropDownList:
      // The template's height is that of the opened list; the closed control
      // takes the toolkit's own height.
      new wxChoice(parent, control.id, r.GetPosition(), wxSize(r.GetWidth(), -1));
      break;
    case ControlKind::CheckBox: {
      auto* box = new wxCheckBox(parent, control.id, text, r.GetPosition(), r.GetSize());
      if (control.style & kMultiLine) {
        // The toolkit does not break a check box's label; it is broken here
        // to fit beside the box itself.
        const int boxWidth = box->GetBestSize().GetWidth() - box->GetTextExtent(text).GetWidth();
        box->SetLabel(LineBreaker().Break(box, text, r.GetWidth() - boxWidth));
      }
      break;
    }
  }
}

}  // namespace

wxRect DialogRectToPixels(wxWindow* window, const DialogRect& rect) {
  return {window->ConvertDialogToPixels(wxPoint(rect.x, rect.y)),
          window->ConvertDialogToPixels(wxSize(rect.width, rect.height))};
}

void BuildControls(wxWindow* parent, const DialogTemplate& tmpl) {
  for (const ControlTemplate& control : tmpl.controls) CreateControl(parent, control);
  const wxSize size = parent->ConvertDialogToPixels(wxSize(tmpl.width, tmpl.height));
  parent->SetMinSize(size);
  parent->SetSize(size);
}

size_t SortedInsertPosition(const wxArrayString& entries, const wxString& name) {
  auto after = std::upper_bound(entries.begin(), entries.end(), name,
                                [](const wxString& a, const wxString& b) { return a.CmpNoCase(b) < 0; });
  return static_cast<size_t>(after - entries.begin());
}

int InsertSorted(wxChoice* list, const wxString& text, intptr_t data) {
  const auto position = static_cast<unsigned>(SortedInsertPosition(list->GetStrings(), text));
  return list->Insert(text, position, reinterpret_cast<void*>(data));
}

intptr_t ItemData(const wxChoice* list, int index) { return reinterpret_cast<intptr_t>(list->GetClientData(index)); }

void BindText(wxWindow* parent, int id, wxString* member) {
  wxWindow* control = parent->FindWindow(id);
  wxCHECK_RET(control, "BindText: no such control");
  long filter = wxFILTER_NONE;
  if (auto* existing = dynamic_cast<wxTextValidator*>(control->GetValidator())) filter = existing->GetStyle();
  control->SetValidator(wxTextValidator(filter, member));
}

}  // namespace zeb::app
