// ZEB's entry point.
#include "app.h"

wxIMPLEMENT_APP(zeb::app::CZebApp);
