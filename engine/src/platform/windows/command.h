// How hdm.bat is started here, as pure decisions that tests can check
// without starting anything.
//
// The command interpreter named by COMSPEC is started with "/c" and the
// quoted path of the batch file; when COMSPEC is unset, empty or names
// nothing that starts, the system's own cmd.exe is. A caller without a
// console of its own (a windowed program) gives the interpreter a new
// console window, where the user sees the commands and answers the final
// pause; a console caller shares its console (and its standard handles).
#pragma once

#include <string>
#include <string_view>

#include "platform/windows/win.h"

namespace zeb::platform {

// The command line handed to the interpreter: "interpreter" /V:OFF /c
// ""batch"" (""batch" nowait" when noWait). The interpreter takes the
// outer pair of quotes off whatever the path holds, which leaves the quoted
// path and its argument; /V:OFF keeps a "!" in a text itself whatever the
// registry says about delayed expansion.
std::wstring InterpreterCommandLine(std::wstring_view interpreter, std::wstring_view batchPath, bool noWait);

// The creation flags for the interpreter's process.
DWORD InterpreterCreationFlags(bool callerHasConsole);

// The system's default command interpreter: cmd.exe in the system folder.
std::wstring DefaultInterpreter();

}  // namespace zeb::platform
