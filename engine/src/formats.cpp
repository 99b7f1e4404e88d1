// PLACEHOLDER: replaced by the real implementation.
#include "formats.h"
namespace zeb {
FormatTable& formatTable() { static FormatTable t; return t; }
FormatEntry BuiltInEntry(int) { return {}; }
void BuiltInSpecs(int, MessageFieldSpec*) {}
void LoadFormatTable(const std::string&) {}
std::string FormatName(int) { return {}; }
int32_t CopyKnownTypes(FormatEntry*) { return 0; }
int32_t CopyMessageDetails(MessageFieldSpec*) { return 0; }
int32_t NextFormatIndex() { return 0; }
int32_t StoreFormat(int32_t, const FormatEntry*, const MessageFieldSpec*) { return 0; }
}  // namespace zeb
