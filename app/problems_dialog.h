// CProblemsDlg: the record problems of the last run as a list, one row per
// problem with the record's number, 001, title, code, the code's meaning
// and the record's offset in its file; a click on a column's heading sorts
// by it (again: the other way), and "Save as CSV..." writes the list as
// shown.
#pragma once

#include <wx/dialog.h>

#include <vector>

#include "problem_list.h"

class wxListCtrl;
class wxListEvent;

namespace zeb::app {

class CProblemsDlg : public wxDialog {
 public:
  CProblemsDlg(wxWindow* parent, std::vector<rules::ProblemRow> rows);

  // Sorts by `column`; the same column again sorts the other way.
  void SortBy(int column);
  // The text the list shows in `row` (in the order shown) and `column`.
  wxString CellText(long row, long column) const;
  long RowCount() const { return static_cast<long>(m_rows.size()); }
  wxListCtrl* List() const { return m_list; }

  // Asks for a file and writes the list there as CSV, in the order shown.
  void OnSaveCsv(wxCommandEvent& event);

 private:
  void OnColumnClick(wxListEvent& event);

  std::vector<rules::ProblemRow> m_rows;
  std::vector<size_t> m_order;  // the rows in the order shown
  int m_sortColumn = -1;
  bool m_ascending = true;
  wxListCtrl* m_list = nullptr;
};

}  // namespace zeb::app
