// Template 107: the MARC-to-ASCII page.
#include "templates/templates.h"

#include "resource.h"

namespace zeb::app {

namespace {

// The listed order sets Tab order, not the screen position. Both group boxes come first, and the
// two upper Browse buttons follow both edits instead of each its own. Convert, drawn at the
// bottom, is visited before the interval field above it. The holdings row at y 63 to 76 stays
// inside the Filenames group, which spans y 6 to 83. The format list's height 44 is its
// dropped-down height.
constexpr ControlTemplate kControls[] = {
    {IDC_STATIC, ControlKind::GroupBox, "Filenames", {10, 6, 339, 77}, kNoStyle},
    {IDC_FORMAT_GROUP, ControlKind::GroupBox, "MARC Format", {6, 87, 255, 38}, kNoStyle},
    {IDC_INPUT_LABEL, ControlKind::Label, "Input", {18, 21, 22, 8}, kNoStyle},
    {IDC_INPUT_FILE, ControlKind::Edit, "", {43, 21, 238, 13}, kAutoHScroll},
    {IDC_OUTPUT_LABEL, ControlKind::Label, "Output", {18, 42, 21, 8}, kNoStyle},
    {IDC_OUTPUT_FILE, ControlKind::Edit, "", {43, 42, 237, 13}, kAutoHScroll},
    {IDC_BROWSE_INPUT, ControlKind::PushButton, "Browse...", {291, 21, 43, 12}, kNoStyle},
    {IDC_BROWSE_OUTPUT, ControlKind::PushButton, "Browse...", {291, 41, 43, 12}, kNoStyle},
    // Optional: holdings records exported in a file of their own.
    {IDC_HOLDINGS_LABEL, ControlKind::Label, "Holdings", {13, 63, 29, 8}, kNoStyle},
    {IDC_HOLDINGS_FILE, ControlKind::Edit, "", {43, 63, 238, 13}, kAutoHScroll},
    {IDC_BROWSE_HOLDINGS, ControlKind::PushButton, "Browse...", {291, 62, 43, 12}, kNoStyle},
    {IDC_FORMAT_LIST, ControlKind::DropDownList, "", {12, 102, 159, 44}, kSorted | kVScroll},
    {IDC_FORMAT_DEFINITION, ControlKind::PushButton, "Format Definition...", {186, 102, 68, 12}, kNoStyle},
    {IDC_LOG_FILE, ControlKind::PushButton, "Log File...", {291, 103, 56, 14}, kNoStyle},
    {IDC_CONVERT, ControlKind::DefaultButton, "Convert MARC to ASCII", {263, 221, 88, 18}, kNoStyle},
    {IDC_INTERVAL_LABEL, ControlKind::Label, "Intervening characters between records", {11, 134, 131, 10},
     kNoStyle},
    {IDC_INTERVAL, ControlKind::Edit, "", {145, 131, 24, 13}, kDigitsOnly | kAutoHScroll},
    {IDC_RECOVER, ControlKind::CheckBox, "Go on past damaged records", {186, 132, 130, 10}, kNoStyle},
    {IDC_CHARSET_LABEL, ControlKind::Label, "Characters in the output", {11, 149, 131, 10}, kNoStyle},
    {IDC_CHARSET, ControlKind::DropDownList, "", {145, 147, 171, 44}, kVScroll},
    {IDC_PROGRESS, ControlKind::Edit, "", {11, 166, 325, 36},
     kMultiLine | kReadOnly | kHScroll | kVScroll | kAutoHScroll | kAutoVScroll},
};

}  // namespace

// 366 by 253 dialog units. Convert, at y 221 with height 18, ends at 239 and is the lowest
// control.
const DialogTemplate kMarcConvertTemplate = {IDD_MARC_CONVERT, "Convert MARC to ASCII", 366, 253, kControls};

}  // namespace zeb::app
