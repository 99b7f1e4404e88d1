// Template 130: the format definition dialog.
#include "format_dialog.h"
#include "resource.h"
#include "templates/templates.h"

namespace zeb::app {

namespace {

// The listed order is the Tab order, which differs from the screen order. OK and Cancel come
// first, then the format name, Title, ISSN and the five message rows. Help, drawn under Cancel at
// y 42, is reached only after the last divider. The two check boxes come last. Row numbers are
// written as plain numbers and must follow the formula above. For example, row 3 lies at y 122 +
// 45 = 167, with tag 1044, subfields 1045 and divider 1053. A divider's height of 48 is the height
// of its dropped-down list.
constexpr ControlTemplate kControls[] = {
    {IDOK, ControlKind::DefaultButton, "OK", {261, 7, 50, 14}, kNoStyle},
    {IDCANCEL, ControlKind::PushButton, "Cancel", {261, 24, 50, 14}, kNoStyle},
    {IDC_STATIC, ControlKind::Label, "Selected Format is", {7, 9, 65, 12}, kNoStyle},
    {IDC_FORMAT_NAME, ControlKind::Edit, "", {78, 7, 137, 14}, kAutoHScroll},
    {IDC_STATIC, ControlKind::GroupBox, "Title", {5, 25, 210, 36}, kNoStyle},
    {IDC_STATIC, ControlKind::Label, "Tag", {13, 38, 17, 15}, kNoStyle},
    {IDC_TITLE_TAG, ControlKind::Edit, "", {35, 35, 35, 15}, kAutoHScroll},
    {IDC_STATIC, ControlKind::Label, "Subfields", {85, 40, 35, 15}, kNoStyle},
    {IDC_TITLE_SUBFIELDS, ControlKind::Edit, "", {130, 35, 65, 15}, kAutoHScroll},
    {IDC_STATIC, ControlKind::GroupBox, "ISSN", {5, 65, 210, 36}, kNoStyle},
    {IDC_STATIC, ControlKind::Label, "Tag", {13, 78, 20, 15}, kNoStyle},
    {IDC_ISSN_TAG, ControlKind::Edit, "", {35, 75, 35, 15}, kAutoHScroll},
    {IDC_STATIC, ControlKind::Label, "Subfields", {85, 80, 35, 15}, kNoStyle},
    {IDC_ISSN_SUBFIELDS, ControlKind::Edit, "", {130, 75, 65, 15}, kAutoHScroll},
    {IDC_STATIC, ControlKind::GroupBox, "Message", {5, 123, 300, 99}, kNoStyle},
    // Message rows n = 1 to 5 at y = 122 + 15n: tag 1038 + 2n, subfields 1039 + 2n, divider 1050 + n.
    {IDC_STATIC, ControlKind::Label, "Tag", {10, 140, 20, 12}, kNoStyle},
    {1040, ControlKind::Edit, "", {32, 137, 35, 15}, kAutoHScroll},
    {IDC_STATIC, ControlKind::Label, "Subfields", {72, 140, 33, 12}, kNoStyle},
    {1041, ControlKind::Edit, "", {107, 137, 65, 15}, kAutoHScroll},
    {IDC_STATIC, ControlKind::Label, "Divider", {182, 140, 26, 12}, kNoStyle},
    {1051, ControlKind::DropDownList, "", {210, 137, 80, 48}, kSorted | kVScroll},
    {IDC_STATIC, ControlKind::Label, "Tag", {10, 155, 20, 12}, kNoStyle},
    {1042, ControlKind::Edit, "", {32, 152, 35, 15}, kAutoHScroll},
    {IDC_STATIC, ControlKind::Label, "Subfields", {72, 155, 33, 12}, kNoStyle},
    {1043, ControlKind::Edit, "", {107, 152, 65, 15}, kAutoHScroll},
    {IDC_STATIC, ControlKind::Label, "Divider", {182, 155, 26, 12}, kNoStyle},
    {1052, ControlKind::DropDownList, "", {210, 152, 80, 48}, kSorted | kVScroll},
    {IDC_STATIC, ControlKind::Label, "Tag", {10, 170, 20, 12}, kNoStyle},
    {1044, ControlKind::Edit, "", {32, 167, 35, 15}, kAutoHScroll},
    {IDC_STATIC, ControlKind::Label, "Subfields", {72, 170, 33, 12}, kNoStyle},
    {1045, ControlKind::Edit, "", {107, 167, 65, 15}, kAutoHScroll},
    {IDC_STATIC, ControlKind::Label, "Divider", {182, 170, 26, 12}, kNoStyle},
    {1053, ControlKind::DropDownList, "", {210, 167, 80, 48}, kSorted | kVScroll},
    {IDC_STATIC, ControlKind::Label, "Tag", {10, 185, 20, 12}, kNoStyle},
    {1046, ControlKind::Edit, "", {32, 182, 35, 15}, kAutoHScroll},
    {IDC_STATIC, ControlKind::Label, "Subfields", {72, 185, 33, 12}, kNoStyle},
    {1047, ControlKind::Edit, "", {107, 182, 65, 15}, kAutoHScroll},
    {IDC_STATIC, ControlKind::Label, "Divider", {182, 185, 26, 12}, kNoStyle},
    {1054, ControlKind::DropDownList, "", {210, 182, 80, 48}, kSorted | kVScroll},
    {IDC_STATIC, ControlKind::Label, "Tag", {10, 200, 20, 12}, kNoStyle},
    {1048, ControlKind::Edit, "", {32, 197, 35, 15}, kAutoHScroll},
    {IDC_STATIC, ControlKind::Label, "Subfields", {72, 200, 33, 12}, kNoStyle},
    {1049, ControlKind::Edit, "", {107, 197, 65, 15}, kAutoHScroll},
    {IDC_STATIC, ControlKind::Label, "Divider", {182, 200, 26, 12}, kNoStyle},
    {1055, ControlKind::DropDownList, "", {210, 197, 80, 48}, kSorted | kVScroll},
    {IDHELP, ControlKind::PushButton, "Help", {261, 42, 50, 14}, kNoStyle},
    {IDC_SEPARATE_HOLDINGS, ControlKind::CheckBox, "Separate (USMARC) holdings records", {223, 65, 82, 33},
     kMultiLine},
    {IDC_HOLDINGS_FOLLOW, ControlKind::CheckBox, "Holdings follow their bibliographic record", {223, 98, 88, 20},
     kMultiLine},
};

}  // namespace

// 318 by 234 dialog units. The widest reach is the holdings-follow check box: x 223 plus width 88
// gives 311. The Message group ends at y 123 + 99 = 222, which leaves 12 units below. The span
// takes its length from kControls, so adding a row to the array needs no count changed here.
const DialogTemplate kFormatDefinitionTemplate = {IDD_FORMAT_DEFINITION, "MARC Format Definition...", 318, 234,
                                                  kControls};

}  // namespace zeb::app
