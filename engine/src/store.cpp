// PLACEHOLDER: replaced by the real implementation.
#include "store.h"
namespace zeb {
PendingTable& pendingTable() { static PendingTable t; return t; }
int16_t AddPending(std::string) { return -1; }
void ReleasePending(int16_t) {}
void StoreText(std::string, int) {}
void ClearDataStore() {}
int16_t StoreCount(int) { return 0; }
const std::string& StoreEntry(int, int) { static std::string s; return s; }
}  // namespace zeb
