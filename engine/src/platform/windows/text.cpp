#include <climits>
#include <optional>

#include "platform/platform.h"
#include "platform/windows/win.h"

namespace zeb::platform {

std::wstring Wide(std::string_view text) {
  if (text.empty() || text.size() > INT_MAX) return {};
  const int length = static_cast<int>(text.size());
  const int needed = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  if (needed <= 0) return {};
  std::wstring out(static_cast<size_t>(needed), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), length, out.data(), needed);
  return out;
}

std::string Narrow(std::wstring_view text) {
  if (text.empty() || text.size() > INT_MAX) return {};
  const int length = static_cast<int>(text.size());
  const int needed = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return {};
  std::string out(static_cast<size_t>(needed), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), needed, nullptr, nullptr);
  return out;
}

}  // namespace zeb::platform

namespace zeb::platform {

namespace {

// The length of the well-formed UTF-8 character at the start of bytes (no
// overlong form, no surrogate, nothing above U+10FFFF); 0 when there is none.
size_t Utf8Length(std::string_view bytes) {
  const auto at = [bytes](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = at(0);
  const size_t length = lead < 0x80                    ? 1
                        : lead >= 0xC2 && lead <= 0xDF ? 2
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                       : 0;
  if (length == 0 || length > bytes.size()) return 0;
  for (size_t i = 1; i < length; ++i)
    if ((at(i) & 0xC0) != 0x80) return 0;
  if ((lead == 0xE0 && at(1) < 0xA0) || (lead == 0xED && at(1) >= 0xA0) || (lead == 0xF0 && at(1) < 0x90) ||
      (lead == 0xF4 && at(1) >= 0x90))
    return 0;
  return length;
}

// The engine's text in UTF-16: UTF-8 where it is, else the ANSI code page's
// character of the byte (or of a double-byte pair).
std::wstring Decode(std::string_view text) {
  std::wstring out;
  while (!text.empty()) {
    size_t run = 0;
    for (size_t n; run < text.size() && (n = Utf8Length(text.substr(run))) != 0;) run += n;
    out += Wide(text.substr(0, run));
    text.remove_prefix(run);
    if (text.empty()) break;
    const int size = text.size() > 1 && IsDBCSLeadByte(static_cast<BYTE>(text[0])) ? 2 : 1;
    wchar_t c[2] = {};
    const int got = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), size, c, 2);
    out.append(got > 0 ? std::wstring(c, static_cast<size_t>(got)) : std::wstring(1, L'\uFFFD'));
    text.remove_prefix(static_cast<size_t>(size));
  }
  return out;
}

// The text in a code page, when every character has its own place there:
// read back, it must give the same text (no best-fit look-alike, no "?").
std::optional<std::string> Encode(const std::wstring& text, UINT codePage) {
  if (text.empty()) return std::string();
  if (text.size() > INT_MAX / 4) return std::nullopt;
  const int length = static_cast<int>(text.size());
  const int needed = WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return std::nullopt;
  std::string out(static_cast<size_t>(needed), '\0');
  WideCharToMultiByte(codePage, 0, text.data(), length, out.data(), needed, nullptr, nullptr);
  std::wstring back(text.size(), L'\0');
  const int got = MultiByteToWideChar(codePage, 0, out.data(), needed, back.data(), length);
  if (got != length || back != text) return std::nullopt;
  return out;
}

}  // namespace

// The interpreter reads a batch file in its console's code page, which the
// engine sets to the OEM code page for the run (see RunBatchFile).
std::optional<std::string> InterpreterText(std::string_view text) { return Encode(Decode(text), GetOEMCP()); }

bool ReachesPrograms(std::string_view text) {
  const std::wstring wide = Decode(text);
  return Encode(wide, GetOEMCP()) && Encode(wide, GetACP());
}

}  // namespace zeb::platform
