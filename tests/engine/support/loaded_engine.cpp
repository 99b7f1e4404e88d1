#include "loaded_engine.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

fs::path FreshFolder() {
  static std::atomic<unsigned> counter{0};
  fs::path dir = fs::temp_directory_path() /
                 ("zeb_engine_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

template <typename Fn>
void Resolve(void* handle, const char* name, Fn& fn) {
  fn = reinterpret_cast<Fn>(dlsym(handle, name));
  if (!fn) throw std::runtime_error(std::string("libzebconv.so does not export ") + name);
}

}  // namespace

LoadedEngine::LoadedEngine(std::initializer_list<File> files, const std::string& subfolder)
    : root_(FreshFolder()), dir_(subfolder.empty() ? root_ : root_ / subfolder) {
  fs::create_directories(dir_);
  fs::copy_file(ZEB_BIN_DIR "/libzebconv.so", dir_ / "libzebconv.so");
  for (const File& f : files) WriteBytes(dir_ / f.name, f.bytes);
  handle_ = dlopen((dir_ / "libzebconv.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    std::string why = dlerror();
    fs::remove_all(root_);
    throw std::runtime_error("dlopen failed: " + why);
  }
  try {
    ResolveAll();
  } catch (...) {
    Unload();
    fs::remove_all(root_);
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
}

LoadedEngine::~LoadedEngine() {
  Unload();
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

void LoadedEngine::Unload() {
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
}

std::string LoadedEngine::files(const std::string& name) const {
  std::ifstream in(dir_ / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
