// Dialog templates as data: every control of a page or dialog with its
// number, kind, text, and position and size in dialog units. The builder
// (dialog_builder.h) turns a template into windows; the behaviour lives in
// the page or dialog class, apart from its layout.
#pragma once

#include <span>

namespace zeb::app {

enum class ControlKind {
  GroupBox,
  Label,
  Edit,
  PushButton,
  DefaultButton,  // the button that Enter presses
  DropDownList,   // a closed list to pick one entry from; no typing
  CheckBox,
};

// Style bits of a control, as far as they change what the user sees or can
// do. Bits that do not apply to a kind are ignored.
enum ControlStyle : unsigned {
  kNoStyle = 0,
  kAutoHScroll = 1u << 0,  // edit: text scrolls sideways instead of stopping
  kDigitsOnly = 1u << 1,   // edit: only the characters 0 to 9 can be typed
  kMultiLine = 1u << 2,    // edit or check box: text on several lines
  kReadOnly = 1u << 3,     // edit
  kHScroll = 1u << 4,      // edit: horizontal scroll bar
  kVScroll = 1u << 5,      // edit or list: vertical scroll bar
  kAutoVScroll = 1u << 6,  // edit: scrolls down as lines are added
  kSorted = 1u << 7,       // list: entries kept in alphabetical order by the code adding them
  kGrowLeft = 1u << 8,     // label: a wider text grows to the left, clear of the control after it
};

// A rectangle in dialog units: a quarter of the average character width
// horizontally, an eighth of the character height vertically.
struct DialogRect {
  int x;
  int y;
  int width;
  int height;
};

struct ControlTemplate {
  int id;  // IDC_STATIC for controls nothing refers to
  ControlKind kind;
  const char* text;
  DialogRect rect;
  unsigned style;
};

// Controls are listed in template order, which is also the order in which
// the keyboard's Tab key visits those that take the focus.
struct DialogTemplate {
  int id;
  const char* caption;
  int width;   // dialog units
  int height;  // dialog units
  std::span<const ControlTemplate> controls;
};

}  // namespace zeb::app
