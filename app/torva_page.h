// PLACEHOLDER: replaced by the real implementation.
// CTORVAGenerate: the page "Convert ASCII to VX-Holdings". Until its controls
// exist it is an empty page with its tab.
#pragma once

#include <wx/panel.h>

namespace zeb::app {

class CTORVAGenerate : public wxPanel {
 public:
  explicit CTORVAGenerate(wxWindow* book);
  static const char* Caption();
};

}  // namespace zeb::app
