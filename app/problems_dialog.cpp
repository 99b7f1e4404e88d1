/*
 * Shows a run's problem rows in a virtual list that holds no text of its own. The dialog owns the
 * rows and a permutation, m_order, that maps each shown position to a stored row. The list asks
 * CellText for every visible cell, and CellText reads through that permutation. A column click
 * re-sorts only the permutation and repaints the list. Saving copies the rows in the same permuted
 * order, so the CSV matches what the user sees.
 */
#include "problems_dialog.h"

#include <wx/button.h>
#include <wx/file.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include <algorithm>
#include <iterator>
#include <numeric>

#include "prompts.h"
#include "string_table.h"

namespace zeb::app {

namespace {

// A list that asks the dialog for its texts: it holds no copy of them, so
// that a run with many thousands of problems shows at once.
class ProblemListCtrl final : public wxListCtrl {
 public:
  // The list starts with no items; the dialog sets the count after adding the columns. The dialog
  // pointer must outlive the list, which holds for a child of that dialog.
  ProblemListCtrl(CProblemsDlg* dialog, wxWindow* parent)
      : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, parent->FromDIP(wxSize(900, 400)),
                   wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL),
        m_dialog(dialog) {}

 protected:
  // The toolkit calls this for each cell it paints; `item` is the position shown, not the stored
  // row.
  wxString OnGetItemText(long item, long column) const override { return m_dialog->CellText(item, column); }

 private:
  CProblemsDlg* m_dialog;
};

// Columns that hold numbers sort as numbers.
int Compare(const rules::ProblemRow& a, const rules::ProblemRow& b, int column) {
  // A three-way result built from `<` alone, so record numbers, codes and offsets all compare as
  // numbers.
  const auto order = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
  switch (column) {
    case 0:
      // Rows from the holdings file sort after those from the main file, and record numbers decide
      // only within one file.
      if (a.inHoldingsFile != b.inHoldingsFile) return a.inHoldingsFile ? 1 : -1;
      return order(a.record, b.record);
    case 3:
      return order(a.code, b.code);
    case 5:
      return order(a.offset, b.offset);
    default:
      // Every other column compares the cell texts themselves, so digits in those columns order as
      // characters.
      return rules::ProblemCell(a, static_cast<size_t>(column)).compare(rules::ProblemCell(b, static_cast<size_t>(column)));
  }
}

}  // namespace

CProblemsDlg::CProblemsDlg(wxWindow* parent, std::vector<rules::ProblemRow> rows)
    : wxDialog(parent, wxID_ANY, "Record problems", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_rows(std::move(rows)),
      m_order(m_rows.size()) {
  // The identity order shows the rows as received until a heading is clicked.
  std::iota(m_order.begin(), m_order.end(), size_t{0});
  m_list = new ProblemListCtrl(this, this);
  // The widths are device-independent pixels, one per column. Columns 0, 3 and 5 are right-aligned
  // because they are the ones Compare treats as numbers.
  const int widths[] = {70, 90, 220, 50, 400, 80};
  for (size_t column = 0; column < std::size(rules::kProblemColumns); ++column)
    m_list->AppendColumn(rules::kProblemColumns[column],
                         column == 0 || column == 3 || column == 5 ? wxLIST_FORMAT_RIGHT : wxLIST_FORMAT_LEFT,
                         FromDIP(widths[column]));
  // Fixed for the dialog's life, since m_rows never changes after construction.
  m_list->SetItemCount(RowCount());
  m_list->Bind(wxEVT_LIST_COL_CLICK, &CProblemsDlg::OnColumnClick, this);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* save = new wxButton(this, wxID_SAVEAS, "Save as CSV...");
  save->Bind(wxEVT_BUTTON, &CProblemsDlg::OnSaveCsv, this);
  buttons->Add(save);
  buttons->AddStretchSpacer();
  // A wxID_CANCEL button closes the dialog through the toolkit's default handling, with no handler
  // of its own.
  buttons->Add(new wxButton(this, wxID_CANCEL, "Close"));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_list, 1, wxEXPAND | wxALL, FromDIP(8));
  sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(8));
  SetSizerAndFit(sizer);
}

void CProblemsDlg::SortBy(int column) {
  // An out-of-range column, such as -1, leaves the order and the direction untouched.
  if (column < 0 || column >= static_cast<int>(std::size(rules::kProblemColumns))) return;
  // For example, clicking column 2 sorts it ascending, clicking it again sorts it descending, and
  // clicking column 4 then starts ascending.
  m_ascending = column == m_sortColumn ? !m_ascending : true;
  m_sortColumn = column;
  // Stable, so that rows alike in this column keep the order found.
  std::iota(m_order.begin(), m_order.end(), size_t{0});
  std::stable_sort(m_order.begin(), m_order.end(), [&](size_t a, size_t b) {
    const int c = Compare(m_rows[a], m_rows[b], column);
    // Flipping the comparison keeps it a strict ordering, so equal rows keep their order in both
    // directions.
    return m_ascending ? c < 0 : c > 0;
  });
  m_list->Refresh();
}

wxString CProblemsDlg::CellText(long row, long column) const {
  if (row < 0 || row >= RowCount() || column < 0) return {};
  // The shown row goes through m_order to the stored row. For example, after a descending sort,
  // position 0 holds the index of the largest row.
  return wxString::FromUTF8(rules::ProblemCell(m_rows[m_order[static_cast<size_t>(row)]], static_cast<size_t>(column)));
}

void CProblemsDlg::OnColumnClick(wxListEvent& event) { SortBy(event.GetColumn()); }

void CProblemsDlg::OnSaveCsv(wxCommandEvent&) {
  FileRequest request;
  request.title = "Save the problems as CSV...";
  request.filterName = "CSV files";
  request.pattern = "*.csv";
  request.save = true;
  request.initialFile = "problems.csv";
  const std::optional<wxString> path = CurrentPrompts().ChooseFile(this, request);
  if (!path) return;
  std::vector<rules::ProblemRow> shown;
  shown.reserve(m_rows.size());
  // Copying in m_order sequence makes the file follow the current sort.
  for (size_t index : m_order) shown.push_back(m_rows[index]);
  const std::string csv = rules::ProblemsCsv(shown);
  wxFile file;
  // The checks short-circuit, so a failed create skips the write and close. Create's second
  // argument overwrites the file, which the save dialog has already confirmed with the user.
  if (!file.Create(*path, true) || !file.Write(csv.data(), csv.size()) || !file.Close())
    CurrentPrompts().ShowMessage(this, "The list could not be written to " + *path + ".", ProgramName(),
                                 wxOK | wxICON_EXCLAMATION);
}

}  // namespace zeb::app
