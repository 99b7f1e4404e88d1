// Template 106: the holdings generation page.
#include "resource.h"
#include "templates/templates.h"

namespace zeb::app {

namespace {

// The listed order sets Tab order. The input and output edits come first, and Convert comes before
// the fix-up field. The group boxes are listed after the fields they surround. The output row has
// no Browse button: its field names a directory, which is typed in. The delimiter label ends at x
// 54 + 177 = 231, clear of the delimiter field at 237. kGrowLeft keeps a wider text from running
// under that field.
constexpr ControlTemplate kControls[] = {
    {IDC_INPUT_FILE, ControlKind::Edit, "", {20, 23, 232, 13}, kAutoHScroll},
    {IDC_OUTPUT_FILE, ControlKind::Edit, "", {18, 82, 215, 13}, kAutoHScroll},
    {IDC_INPUT_LABEL, ControlKind::Label, "Enter the input file name.", {21, 12, 82, 8}, kNoStyle},
    {IDC_OUTPUT_LABEL, ControlKind::Label, "Enter the directory where you want the Holdings files written.",
     {19, 70, 211, 8}, kNoStyle},
    {IDC_BROWSE_INPUT, ControlKind::PushButton, "Browse...", {270, 24, 40, 14}, kNoStyle},
    {IDC_TORVA_CONVERT, ControlKind::PushButton, "Convert ASCII to VX-Holdings", {237, 233, 102, 16}, kNoStyle},
    {IDC_FIXUP_FILES, ControlKind::Edit, "", {19, 51, 233, 13}, kAutoHScroll},
    {IDC_STATIC, ControlKind::Label,
     "Enter the names of any fix-up files you wish to use, separated by semi-colons.", {20, 40, 245, 8}, kNoStyle},
    {IDC_BROWSE_FIXUP, ControlKind::PushButton, "Browse...", {268, 52, 43, 14}, kNoStyle},
    {IDC_STATIC, ControlKind::Label, "If your data uses a delimiter other than tab, enter it here.",
     {54, 112, 177, 12}, kGrowLeft},
    {IDC_DELIMITER, ControlKind::Edit, "", {237, 110, 22, 14}, kAutoHScroll},
    {IDC_STATIC, ControlKind::Label, "Default Message", {20, 156, 54, 8}, kNoStyle},
    {IDC_DEFAULT_MESSAGE, ControlKind::Edit, "", {87, 154, 206, 14}, kAutoHScroll},
    {IDC_PRECEDING_TEXT, ControlKind::Edit, "", {87, 132, 205, 14}, kAutoHScroll},
    {IDC_STATIC, ControlKind::Label, "Preceding Text", {22, 136, 51, 8}, kNoStyle},
    {IDC_STATIC, ControlKind::GroupBox, "Messages", {13, 124, 293, 49}, kNoStyle},
    {IDC_STATIC, ControlKind::GroupBox, "Files", {9, 2, 322, 103}, kNoStyle},
    {IDC_USE_FILTER, ControlKind::CheckBox, "Concatenate messages from duplicate ISSN's/titles", {13, 188, 181, 10},
     kNoStyle},
    {IDC_FILTER_NAME, ControlKind::Edit, "", {64, 205, 195, 14}, kAutoHScroll},
    {IDC_STATIC, ControlKind::Label, "Filter file name", {10, 207, 51, 8}, kNoStyle},
    {IDC_BROWSE_FILTER, ControlKind::PushButton, "Browse...", {269, 205, 43, 14}, kNoStyle},
    {IDC_STATIC, ControlKind::GroupBox, "Filter", {6, 177, 317, 52}, kNoStyle},
};

}  // namespace

// 349 by 253 dialog units. Convert, at y 233 with height 16, ends at 249 and is the lowest
// control. The Filter group above it spans y 177 to 229.
const DialogTemplate kTorvaGenerateTemplate = {IDD_TORVA_GENERATE, "Convert ASCII to VX-Holdings", 349, 253,
                                               kControls};

}  // namespace zeb::app
