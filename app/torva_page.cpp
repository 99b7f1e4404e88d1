// PLACEHOLDER: replaced by the real implementation.
#include "torva_page.h"

namespace zeb::app {

CTORVAGenerate::CTORVAGenerate(wxWindow* book) : wxPanel(book, wxID_ANY) {}

const char* CTORVAGenerate::Caption() { return "Convert ASCII to VX-Holdings"; }

}  // namespace zeb::app
