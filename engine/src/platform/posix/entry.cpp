// The library's load and unload steps, run by the dynamic loader when the
// library is loaded into a process and when it is unloaded. Part of the
// shared library itself: nothing else refers to it.
#include "frame.h"
#include "platform/platform.h"

namespace {

__attribute__((constructor)) void OnLibraryLoad() {
  // Loading never fails: without memory for its state the engine starts empty.
  try {
    zeb::LoadEngine(zeb::platform::ModuleFileName());
  } catch (...) {
  }
}

__attribute__((destructor)) void OnLibraryUnload() { zeb::UnloadEngine(); }

}  // namespace
