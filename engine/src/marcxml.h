// MARC records written as XML (MARC 21 slim, or MARCXchange): each record
// becomes the ISO 2709 record it stands for and is handled as one read from
// an exchange file.
#pragma once

#include <string_view>

namespace zeb {

class Conversion;
class TextFile;

// True when the first character other than white space, after a byte-order
// mark, is '<' (in UTF-8, or UTF-16 of either order): no exchange record can
// start so. The first: of the bytes a file starts with; the second: of the
// input's first bytes, read without taking them.
bool LooksLikeXml(std::string_view head);
bool LooksLikeXml(TextFile* input);

// Reads the records of the XML document that the run's input holds, one at
// a time, until the document ends or the run halts. Answers true when the
// document is not well-formed: the message saying where and why has been
// given, and the records before that point have been handled.
bool ReadXmlRecords(Conversion& run);

}  // namespace zeb
