// A freshly loaded copy of the built engine library, for end-to-end tests.
//
// Each LoadedEngine copies the library (libzebconv.so, or zebconv.dll on
// Windows) into a new temporary folder, writes the given files beside it
// first (so the load steps see them), then loads the copy. A copy at its own path is a separate module, so its
// load steps run on every construction: that is how load behaviour is tested
// inside one test process. Unload() (or the destructor) unloads the copy, so
// its unload steps run; the folder stays for inspection until destruction.
//
//   LoadedEngine e({{"holdout.cfg", "I:Note\r\n"}});
//   EXPECT_STREQ(e.GetPrecedingMessageText(), "Note");
//   std::string table = e.files("holdings.dat");
#pragma once

#include <initializer_list>
#include <string>

#include "scratch_folder.h"
#include "zebconv.h"

class LoadedEngine {
 public:
  struct File {
    std::string name;   // relative to the library's folder; missing subfolders are made
    std::string bytes;  // written as they are
  };

  LoadedEngine() : LoadedEngine(std::initializer_list<File>{}) {}
  // subfolder: a relative path under the temporary folder where the library
  // copy and the files go (to try long or odd folder names); dir() names it.
  explicit LoadedEngine(std::initializer_list<File> files, const std::string& subfolder = {});
  ~LoadedEngine();
  LoadedEngine(const LoadedEngine&) = delete;
  LoadedEngine& operator=(const LoadedEngine&) = delete;

  // Unloads the library, so its unload steps run. The folder and its files
  // stay until destruction, so a test can see what unloading left. Idempotent.
  void Unload();

  // The library's folder, ending with "/" (on Windows the engine itself names
  // it with backslashes).
  std::string dir() const { return dir_.string() + "/"; }

  // Raw bytes of a file in the library's folder; empty when it does not exist.
  std::string files(const std::string& name) const { return ReadBytes(dir_ / name); }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }

  // The exports of the loaded copy.
  decltype(&::Convert) Convert = nullptr;
  decltype(&::GenerateTORVAFiles) GenerateTORVAFiles = nullptr;
  decltype(&::GetFilterScriptName) GetFilterScriptName = nullptr;
  decltype(&::GetKnownTypes) GetKnownTypes = nullptr;
  decltype(&::GetMessageDetails) GetMessageDetails = nullptr;
  decltype(&::GetNextIndex) GetNextIndex = nullptr;
  decltype(&::GetOverrideMessageText) GetOverrideMessageText = nullptr;
  decltype(&::GetPrecedingMessageText) GetPrecedingMessageText = nullptr;
  decltype(&::OutputToScreen) OutputToScreen = nullptr;
  decltype(&::SaveFormat) SaveFormat = nullptr;
  decltype(&::ConvertEx) ConvertEx = nullptr;

 private:
  void ResolveAll();

  ScratchFolder root_;          // removed at destruction
  std::filesystem::path dir_;   // the library's folder: root_ or a folder under it
  void* handle_ = nullptr;
};
