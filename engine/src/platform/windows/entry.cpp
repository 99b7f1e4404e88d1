// The library's entry point: the system calls it when the DLL is loaded into
// a process and when it is unloaded, and the engine's load and unload steps
// run from there. Part of the DLL itself: nothing else refers to it.
#include "frame.h"
#include "platform/platform.h"
#include "platform/windows/win.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      // Threads come and go without the engine's notice.
      DisableThreadLibraryCalls(instance);
      // Loading never fails: without memory for its state the engine starts empty.
      try {
        zeb::LoadEngine(zeb::platform::ModuleFileName());
      } catch (...) {
      }
      break;
    case DLL_PROCESS_DETACH:
      zeb::UnloadEngine();
      break;
    default:
      break;
  }
  return TRUE;
}
