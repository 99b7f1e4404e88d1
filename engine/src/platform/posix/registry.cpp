// PLACEHOLDER: replaced by the real implementation.
#include "platform/platform.h"
namespace zeb::platform {
class RegistryKey {};
std::optional<RegistryKey*> OpenMachineKey(const std::string&) { return std::nullopt; }
void CloseKey(RegistryKey*) {}
EnumStatus EnumValue(RegistryKey*, uint32_t, size_t, size_t, std::string&, std::string&) { return EnumStatus::NoMoreItems; }
}  // namespace zeb::platform
