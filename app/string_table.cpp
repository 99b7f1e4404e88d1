/*
 * Holds ZEB's strings as a constant table of number and UTF-8 text pairs, finds them with a linear
 * search, and shows them in the program's standard warning box. LoadZebString is the only lookup.
 * ZebMessageBox pairs its text with ProgramName as the title and hands both to CurrentPrompts, so
 * every warning from a string number goes through the same prompt object.
 */
#include "string_table.h"

#include <wx/app.h>
#include <wx/defs.h>

#include <algorithm>
#include <iterator>

#include "prompts.h"
#include "resource.h"

namespace zeb::app {

namespace {

// One string of the table: its IDS_ number and its text, written as UTF-8.
struct StringEntry {
  int id;
  const char* text;
};

// The lookup scans from the start, so order does not matter, but a number listed twice would
// always give its first text; every number should appear once.
constexpr StringEntry kStringTable[] = {
    {IDS_SHEET_CAPTION, "Zebrinet"},
    {IDS_ALL_FILES_PATTERN, "*.*"},
    {IDS_MARC_FILES, "MARC Files"},
    {IDS_LOG_FILES, "Log Files"},
    {IDS_SELECT_MARC_INPUT, "Select a MARC file for Input..."},
    {IDS_SPECIFY_OUTPUT, "Specify an output file..."},
    {IDS_SPECIFY_LOG, "Specify a log file..."},
    {IDS_ALL_FILES, "All Files"},
    {IDS_SELECT_INPUT, "Select the INPUT file"},
    {IDS_NEED_INPUT, "You must supply a valid input filename."},
    {IDS_NEED_OUTPUT, "You must supply a output filename."},
    {IDS_SAVE, "Save"},
    {IDS_ERROR, "Error"},
    {IDS_NO_PERL, "Unable to find Perl Interpreter"},
    {IDS_NO_BATCH_FILE, "Unable to write batch file for executing Perl"},
    {IDS_BAD_DELIMITER,
     "The Delimiter must be a single character unless it requires escaping when a preceding \\ "
     "is needed."},
    {IDS_SELECT_FIXUP, "Select a Fixup file to use."},
    {IDS_SELECT_FILTER, "Select a filter to apply."},
    {IDS_PERL_PATTERN, "*.pl"},
    {IDS_PERL_SCRIPTS, "Perl scripts"},
    {IDS_NO_FIXUP_FILE, "The fixup file specified does not exist"},
    {IDS_FORMAT_NOT_SAVED, "The format definition could not be saved."},
    {IDS_NO_OUTPUT_FOLDER, "The output directory specified does not exist"},
    {IDS_SELECT_HOLDINGS_INPUT, "Select a file of holdings records..."},
    {IDS_LOAD_STOPPED, "The holdings load stopped at a step that failed."},
    {IDS_TEXT_REFUSED, "A name or text cannot be handed to the Perl scripts unchanged on this system."},
    {IDS_LOAD_COMPLETE, "Conversion to VX format complete. Check the log file for any errors."},
};

}  // namespace

wxString LoadZebString(int id) {
  // find_if stops at the first entry whose number matches.
  const auto* found = std::find_if(std::begin(kStringTable), std::end(kStringTable),
                                   [id](const StringEntry& e) { return e.id == id; });
  // An unknown number gives an empty string instead of failing, so callers that need a text, such
  // as OnConvert, test for empty and build their own.
  return found == std::end(kStringTable) ? wxString() : wxString::FromUTF8(found->text);
}

// Without an application object the title falls back to the fixed name ZEB.
wxString ProgramName() { return wxTheApp ? wxTheApp->GetAppName() : wxString("ZEB"); }

// The title is always the program's name, whichever string is shown.
void ZebMessageBox(wxWindow* owner, int id) {
  CurrentPrompts().ShowMessage(owner, LoadZebString(id), ProgramName(), wxOK | wxICON_EXCLAMATION);
}

}  // namespace zeb::app
