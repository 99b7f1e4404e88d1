// The system's headers as the Windows layer uses them, and the text
// conversions at its edge: the engine's texts are UTF-8, the system's wide
// calls take UTF-16.
#pragma once

// The wide calls throughout, and the wide forms of the system's names (IDC_WAIT).
#ifndef UNICODE
#define UNICODE
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// The system maps these names to its own calls; the platform layer has
// functions of the same names.
#undef ReplaceFile

#include <string>
#include <string_view>

namespace zeb::platform {

// UTF-8 to UTF-16; bytes that are not UTF-8 become U+FFFD.
std::wstring Wide(std::string_view text);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Narrow(std::wstring_view text);

// The module holding the engine: the DLL, or the program it is linked into.
HMODULE ThisModule();

}  // namespace zeb::platform
