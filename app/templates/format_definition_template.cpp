// Template 130: the format definition dialog.
#include "format_dialog.h"
#include "resource.h"
#include "templates/templates.h"

namespace zeb::app {

namespace {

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
    {IDC_STATIC, ControlKind::GroupBox, "Message", {5, 106, 300, 99}, kNoStyle},
    // Message rows n = 1 to 5 at y = 105 + 15n: tag 1038 + 2n, subfields 1039 + 2n, divider 1050 + n.
    {IDC_STATIC, ControlKind::Label, "Tag", {10, 123, 20, 12}, kNoStyle},
    {1040, ControlKind::Edit, "", {32, 120, 35, 15}, kAutoHScroll},
    {IDC_STATIC, ControlKind::Label, "Subfields", {72, 123, 33, 12}, kNoStyle},
    {1041, ControlKind::Edit, "", {107, 120, 65, 15}, kAutoHScroll},
    {IDC_STATIC, ControlKind::Label, "Divider", {182, 123, 26, 12}, kNoStyle},
    {1051, ControlKind::DropDownList, "", {210, 120, 80, 48}, kSorted | kVScroll},
    {IDC_STATIC, ControlKind::Label, "Tag", {10, 138, 20, 12}, kNoStyle},
    {1042, ControlKind::Edit, "", {32, 135, 35, 15}, kAutoHScroll},
    {IDC_STATIC, ControlKind::Label, "Subfields", {72, 138, 33, 12}, kNoStyle},
    {1043, ControlKind::Edit, "", {107, 135, 65, 15}, kAutoHScroll},
    {IDC_STATIC, ControlKind::Label, "Divider", {182, 138, 26, 12}, kNoStyle},
    {1052, ControlKind::DropDownList, "", {210, 135, 80, 48}, kSorted | kVScroll},
    {IDC_STATIC, ControlKind::Label, "Tag", {10, 153, 20, 12}, kNoStyle},
    {1044, ControlKind::Edit, "", {32, 150, 35, 15}, kAutoHScroll},
    {IDC_STATIC, ControlKind::Label, "Subfields", {72, 153, 33, 12}, kNoStyle},
    {1045, ControlKind::Edit, "", {107, 150, 65, 15}, kAutoHScroll},
    {IDC_STATIC, ControlKind::Label, "Divider", {182, 153, 26, 12}, kNoStyle},
    {1053, ControlKind::DropDownList, "", {210, 150, 80, 48}, kSorted | kVScroll},
    {IDC_STATIC, ControlKind::Label, "Tag", {10, 168, 20, 12}, kNoStyle},
    {1046, ControlKind::Edit, "", {32, 165, 35, 15}, kAutoHScroll},
    {IDC_STATIC, ControlKind::Label, "Subfields", {72, 168, 33, 12}, kNoStyle},
    {1047, ControlKind::Edit, "", {107, 165, 65, 15}, kAutoHScroll},
    {IDC_STATIC, ControlKind::Label, "Divider", {182, 168, 26, 12}, kNoStyle},
    {1054, ControlKind::DropDownList, "", {210, 165, 80, 48}, kSorted | kVScroll},
    {IDC_STATIC, ControlKind::Label, "Tag", {10, 183, 20, 12}, kNoStyle},
    {1048, ControlKind::Edit, "", {32, 180, 35, 15}, kAutoHScroll},
    {IDC_STATIC, ControlKind::Label, "Subfields", {72, 183, 33, 12}, kNoStyle},
    {1049, ControlKind::Edit, "", {107, 180, 65, 15}, kAutoHScroll},
    {IDC_STATIC, ControlKind::Label, "Divider", {182, 183, 26, 12}, kNoStyle},
    {1055, ControlKind::DropDownList, "", {210, 180, 80, 48}, kSorted | kVScroll},
    {IDHELP, ControlKind::PushButton, "Help", {261, 42, 50, 14}, kNoStyle},
    {IDC_SEPARATE_HOLDINGS, ControlKind::CheckBox, "Separate (USMARC) holdings records", {223, 65, 82, 33},
     kMultiLine},
};

}  // namespace

const DialogTemplate kFormatDefinitionTemplate = {IDD_FORMAT_DEFINITION, "MARC Format Definition...", 318, 217,
                                                  kControls};

}  // namespace zeb::app
