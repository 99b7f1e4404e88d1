/*
 * Sets up and tears down a LoadedEngine. The constructor makes the library's folder under the
 * scratch root, copies the built library there from the build's bin folder, writes the test's
 * files beside it, opens the copy, then looks up each export by name. If a lookup fails, the
 * handle is closed before the exception leaves, because a throwing constructor skips the
 * destructor; root_ is still destroyed, so the folder goes too.
 */
#include "loaded_engine.h"

#include <stdexcept>

#include "library_loader.h"

namespace fs = std::filesystem;

namespace {

template <typename Fn>
void Resolve(void* handle, const char* name, Fn& fn) {
  // The cast turns the found address into the member's exact function pointer type; a null address
  // throws, naming both the library file and the export.
  fn = reinterpret_cast<Fn>(zebtest::FindSymbol(handle, name));
  if (!fn) throw std::runtime_error(std::string(zebtest::kEngineFileName) + " does not export " + name);
}

}  // namespace

LoadedEngine::LoadedEngine(std::initializer_list<File> files, const std::string& subfolder)
    : dir_(subfolder.empty() ? root_.path() : root_.path() / subfolder) {
  fs::create_directories(dir_);
  fs::copy_file(fs::path(ZEB_BIN_DIR) / zebtest::kEngineFileName, dir_ / zebtest::kEngineFileName);
  for (const File& f : files) WriteBytes(dir_ / f.name, f.bytes);
  handle_ = zebtest::OpenLibrary((dir_ / zebtest::kEngineFileName).string());
  try {
    ResolveAll();
  } catch (...) {
    Unload();
    throw;
  }
}

void LoadedEngine::ResolveAll() {
  Resolve(handle_, "Convert", Convert);
  Resolve(handle_, "GenerateTORVAFiles", GenerateTORVAFiles);
  Resolve(handle_, "GetFilterScriptName", GetFilterScriptName);
  Resolve(handle_, "GetKnownTypes", GetKnownTypes);
  Resolve(handle_, "GetMessageDetails", GetMessageDetails);
  Resolve(handle_, "GetNextIndex", GetNextIndex);
  Resolve(handle_, "GetOverrideMessageText", GetOverrideMessageText);
  Resolve(handle_, "GetPrecedingMessageText", GetPrecedingMessageText);
  Resolve(handle_, "OutputToScreen", OutputToScreen);
  Resolve(handle_, "SaveFormat", SaveFormat);
  Resolve(handle_, "ConvertEx", ConvertEx);
}

LoadedEngine::~LoadedEngine() { Unload(); }

// Clearing handle_ makes a second call, or the destructor after an explicit Unload, do nothing.
void LoadedEngine::Unload() {
  if (handle_) zebtest::CloseLibrary(handle_);
  handle_ = nullptr;
}
