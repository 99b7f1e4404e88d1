// Resource numbers of ZEB: dialog templates, controls, strings and the icon.
// The numbers are part of the program's interface (help and support refer to
// them), so they are fixed here once and used everywhere by name.
#pragma once

namespace zeb::app {

// Dialog templates.
enum TemplateId : int {
  IDD_TORVA_GENERATE = 106,
  IDD_MARC_CONVERT = 107,
  IDD_FORMAT_DEFINITION = 130,
};

// Icon of the program window.
enum IconId : int { IDR_MAINFRAME = 128 };

// Controls of the MARC-to-ASCII page (template 107). A control without a
// number of its own carries IDC_STATIC.
enum ControlId : int {
  IDC_STATIC = -1,
  IDC_FORMAT_GROUP = 1010,
  IDC_INPUT_FILE = 1012,
  IDC_OUTPUT_FILE = 1013,
  IDC_INPUT_LABEL = 1014,
  IDC_OUTPUT_LABEL = 1015,
  IDC_BROWSE_INPUT = 1016,
  IDC_BROWSE_OUTPUT = 1017,
  IDC_FORMAT_DEFINITION = 1020,
  IDC_FORMAT_LIST = 1021,
  IDC_LOG_FILE = 1024,
  IDC_CONVERT = 1025,
  IDC_INTERVAL_LABEL = 1027,
  IDC_INTERVAL = 1028,
  IDC_PROGRESS = 1057,
  IDC_RECOVER = 1067,  // "Go on past damaged records"; a number no other window of ZEB uses
  IDC_CHARSET_LABEL = 1068,  // "Characters in the output", and its list; numbers no other window uses
  IDC_CHARSET = 1069,
  // The optional holdings file, its label and its Browse button: numbers no
  // other window of ZEB uses.
  IDC_HOLDINGS_LABEL = 1070,
  IDC_HOLDINGS_FILE = 1071,
  IDC_BROWSE_HOLDINGS = 1072,

  // Holdings generation page (template 106); 1012 to 1016 as above.
  IDC_TORVA_CONVERT = 1039,
  IDC_FIXUP_FILES = 1058,
  IDC_BROWSE_FIXUP = 1059,
  IDC_DELIMITER = 1060,
  IDC_BROWSE_FILTER = 1061,
  IDC_DEFAULT_MESSAGE = 1062,
  IDC_PRECEDING_TEXT = 1063,
  IDC_USE_FILTER = 1064,
  IDC_FILTER_NAME = 1065,

  // Format definition dialog (template 130), besides OK (1), Cancel (2) and Help (9).
  IDC_FORMAT_NAME = 1031,
  IDC_TITLE_TAG = 1032,
  IDC_TITLE_SUBFIELDS = 1033,
  IDC_ISSN_TAG = 1036,
  IDC_ISSN_SUBFIELDS = 1037,
  IDC_MESSAGE_TAG_1 = 1040,       // row n: tag 1038 + 2n
  IDC_MESSAGE_SUBFIELDS_1 = 1041,  // row n: subfields 1039 + 2n
  IDC_DIVIDER_1 = 1051,            // row n: divider 1050 + n
  IDC_SEPARATE_HOLDINGS = 1061,
  IDC_HOLDINGS_FOLLOW = 1066,  // a number no other window of ZEB uses
};

// String table.
enum StringId : int {
  IDS_SHEET_CAPTION = 102,
  IDS_ALL_FILES_PATTERN = 103,
  IDS_MARC_FILES = 104,
  IDS_LOG_FILES = 105,
  IDS_SELECT_MARC_INPUT = 106,
  IDS_SPECIFY_OUTPUT = 107,
  IDS_SPECIFY_LOG = 108,
  IDS_ALL_FILES = 109,
  IDS_SELECT_INPUT = 110,
  IDS_NEED_INPUT = 114,
  IDS_NEED_OUTPUT = 115,
  IDS_SAVE = 116,
  IDS_ERROR = 117,
  IDS_NO_PERL = 118,
  IDS_NO_BATCH_FILE = 119,
  IDS_BAD_DELIMITER = 120,
  IDS_SELECT_FIXUP = 121,
  IDS_SELECT_FILTER = 122,
  IDS_PERL_PATTERN = 123,
  IDS_PERL_SCRIPTS = 124,
  IDS_NO_FIXUP_FILE = 125,
  IDS_FORMAT_NOT_SAVED = 126,
  IDS_NO_OUTPUT_FOLDER = 127,
  IDS_SELECT_HOLDINGS_INPUT = 128,
  // The outcome of a holdings load, told when its console window has
  // closed; the two failures have the numbers of the engine's results.
  IDS_LOAD_STOPPED = 140,
  IDS_TEXT_REFUSED = 141,
  IDS_LOAD_COMPLETE = 142,
};

// Help contexts: one per page of the sheet, one for the format dialog.
enum HelpContext : int {
  HELP_MARC_CONVERT = 10,
  HELP_TORVA_GENERATE = 20,
  HELP_FORMAT_DEFINITION = 30,
};

}  // namespace zeb::app
