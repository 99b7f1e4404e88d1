// Shared by the fuzz targets: one scratch folder per process (on a memory
// file system where there is one), file helpers, the messages the engine
// hands out, and the check that turns a broken promise into a crash that
// libFuzzer keeps and the replay test reports.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zeb::fuzz {

// The folder, ending with "/"; made on first use, removed at exit.
const std::string& ScratchDir();

void WriteFile(const std::string& path, std::string_view bytes);
// The file's bytes; empty when it does not exist.
std::string ReadFile(const std::string& path);

// Loads the engine once, as if its library lay in the scratch folder (no
// holdout.cfg there unless the caller put one), and collects its messages.
void LoadEngineOnce();

// Messages handed out since the last ClearMessages.
const std::vector<std::string>& Messages();
void ClearMessages();

// Prints what went wrong and aborts.
[[noreturn]] void Fail(std::string_view what);
inline void Check(bool ok, std::string_view what) {
  if (!ok) Fail(what);
}

// The text as the engine's files hold it after a text-mode read: the first
// Ctrl-Z ends it and CR LF reads as LF.
std::string TextModeRead(std::string_view bytes);

// atoi's reading, wrapped to 16 bits as the engine stores numbers.
int AtoiWrapped16(std::string_view text);

}  // namespace zeb::fuzz
