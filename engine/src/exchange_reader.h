// Reading the records of an exchange file (ISO 2709), one after another,
// and handing each to the run.
#pragma once

namespace zeb {

class Conversion;

// Reads record after record until the input ends or the run must stop.
// Answers true when the reading stopped at a length field with a non-digit.
bool ReadRecords(Conversion& run);

}  // namespace zeb
