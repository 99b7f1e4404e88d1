#include <vector>

#include "platform/platform.h"
#include "platform/windows/win.h"

namespace zeb::platform {

namespace {

class SystemRegistryKey final : public RegistryKey {
 public:
  explicit SystemRegistryKey(HKEY key) : key_(key) {}
  ~SystemRegistryKey() override { RegCloseKey(key_); }
  SystemRegistryKey(const SystemRegistryKey&) = delete;
  SystemRegistryKey& operator=(const SystemRegistryKey&) = delete;

  // The capacities count the system's wide characters, terminator included:
  // a name of nameCapacity - 1 characters fits, and so does a text of
  // dataCapacity - 1 characters with its terminator.
  EnumStatus EnumValue(uint32_t index, size_t nameCapacity, size_t dataCapacity, std::string& name,
                       std::string& data) const override {
    name.clear();
    data.clear();
    std::vector<wchar_t> nameBuffer(nameCapacity + 1, L'\0');
    std::vector<wchar_t> dataBuffer(dataCapacity + 1, L'\0');
    DWORD nameLength = static_cast<DWORD>(nameCapacity);
    DWORD dataBytes = static_cast<DWORD>(dataCapacity * sizeof(wchar_t));
    DWORD type = 0;
    const LSTATUS status = RegEnumValueW(key_, index, nameBuffer.data(), &nameLength, nullptr, &type,
                                         reinterpret_cast<BYTE*>(dataBuffer.data()), &dataBytes);
    if (status == ERROR_NO_MORE_ITEMS) return EnumStatus::NoMoreItems;
    if (status != ERROR_SUCCESS) return EnumStatus::MoreData;
    name = Narrow(std::wstring_view(nameBuffer.data(), nameLength));
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
      std::wstring_view text(dataBuffer.data(), dataBytes / sizeof(wchar_t));
      data = Narrow(text.substr(0, text.find(L'\0')));
    }
    return EnumStatus::Ok;
  }

 private:
  HKEY key_;
};

}  // namespace

std::unique_ptr<RegistryKey> OpenMachineKey(const std::string& keyName) {
  HKEY key = nullptr;
  // Read access is all the search needs, and all an ordinary user is given.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(keyName).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return nullptr;
  return std::make_unique<SystemRegistryKey>(key);
}

}  // namespace zeb::platform
