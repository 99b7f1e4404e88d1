/*
 * Checks a built window against its dialog template, one control at a time. Children are walked in
 * order beside the template's controls, and for each one the id, wx class, pixel position and
 * label are compared. IsOfKind maps each template kind to the wx class that stands for it.
 * Template rectangles are in dialog units and are converted to pixels for the window before any
 * comparison.
 */
#include "template_checks.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "dialog_builder.h"
#include "resource.h"

namespace zeb::app::testing {

namespace {

bool IsOfKind(wxWindow* window, ControlKind kind) {
  switch (kind) {
    case ControlKind::GroupBox:
      return wxDynamicCast(window, wxStaticBox) != nullptr;
    case ControlKind::Label:
      return wxDynamicCast(window, wxStaticText) != nullptr;
    case ControlKind::Edit:
      return wxDynamicCast(window, wxTextCtrl) != nullptr;
    case ControlKind::PushButton:
    case ControlKind::DefaultButton:
      return wxDynamicCast(window, wxButton) != nullptr;
    case ControlKind::DropDownList:
      return wxDynamicCast(window, wxChoice) != nullptr;
    case ControlKind::CheckBox:
      return wxDynamicCast(window, wxCheckBox) != nullptr;
  }
  // Reached only for a kind value outside the listed cases.
  return false;
}

}  // namespace

void ExpectControlsFollowTemplate(wxWindow* window, const DialogTemplate& tmpl) {
  // One child per control, in template order: the order the Tab key follows.
  ASSERT_EQ(window->GetChildren().size(), tmpl.controls.size());
  size_t i = 0;
  for (wxWindow* child : window->GetChildren()) {
    const ControlTemplate& control = tmpl.controls[i++];
    SCOPED_TRACE(::testing::Message() << "control " << i << " (" << control.id << " \"" << control.text << "\")");
    // Static controls all share IDC_STATIC, so their ids prove nothing and are not compared.
    if (control.id != IDC_STATIC) {
      EXPECT_EQ(child->GetId(), control.id);
      // FindWindow must reach this very child, so an earlier window holding the same id fails the
      // check.
      EXPECT_EQ(window->FindWindow(control.id), child);
    }
    EXPECT_TRUE(IsOfKind(child, control.kind));
    const wxRect rect = DialogRectToPixels(window, control.rect);
    if (control.kind == ControlKind::Label) {
      // Every letter shows; one that grows does so to the left when told.
      EXPECT_LE(child->GetBestSize().GetWidth(), child->GetSize().GetWidth());
      // A label that grows left keeps its top edge, but may start left of the template's x after
      // widening to fit its text.
      if (control.style & kGrowLeft) {
        EXPECT_EQ(child->GetPosition().y, rect.GetY());
        EXPECT_LE(child->GetPosition().x, rect.GetX());
      } else {
        EXPECT_EQ(child->GetPosition(), rect.GetPosition());
      }
    } else {
      EXPECT_EQ(child->GetPosition(), rect.GetPosition());
    }
    // Edit boxes and drop-down lists hold the user's text, so no label is compared for them.
    if (control.kind == ControlKind::Edit || control.kind == ControlKind::DropDownList) continue;
    wxString label = child->GetLabel();
    // A multi-line check box may show its label broken with line feeds; these become spaces again
    // before comparing, and the box must still be wide enough for its text.
    if (control.kind == ControlKind::CheckBox && (control.style & kMultiLine)) {
      label.Replace("\n", " ");
      EXPECT_LE(child->GetBestSize().GetWidth(), child->GetSize().GetWidth());
    }
    EXPECT_EQ(label, control.text);
  }
}

}  // namespace zeb::app::testing
