// The machine registry on this platform: a text file in the format of the
// registry editor's exports stands for HKEY_LOCAL_MACHINE. Its path is the
// environment variable ZEBRINET_REGISTRY, else kDefaultRegistryFile.
//
// Accepted: the header "REGEDIT4" or "Windows Registry Editor Version 5.00"
// (UTF-8, with or without a byte-order mark, or UTF-16LE with its mark, as the
// editor saves it); sections "[HKEY_LOCAL_MACHINE\<key>]", key names compared
// without regard to case; text values "Name"="data" and the default value
// @="data", with \\ and \" escapes. Values of other kinds (dword:, hex...:,
// deletions "=-"), including their continuation lines, are left out, as are
// comments (";") and lines that do not parse. A key written in two sections
// holds the values of both; a name given twice keeps its first place and
// takes the later data.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zeb::platform {

inline constexpr const char* kDefaultRegistryFile = "/etc/zebrinet/hklm.reg";

// The registry file in use.
std::string RegistryFileName();

using RegistryValues = std::vector<std::pair<std::string, std::string>>;

// The text values of HKEY_LOCAL_MACHINE\keyName in file order; nothing when
// the text is not a registry file or holds no section for the key.
std::optional<RegistryValues> ReadRegistryKey(std::string_view fileBytes, std::string_view keyName);

}  // namespace zeb::platform
