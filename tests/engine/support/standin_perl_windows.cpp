#include <filesystem>
#include <optional>

#include "perl_key_windows.h"
#include "utf8_path.h"
#include "scratch_folder.h"
#include "standin_perl.h"

namespace fs = std::filesystem;

struct StandInPerl::Parts {
  std::optional<batchtest::PerlKey> key;
  std::string root;
};

StandInPerl::StandInPerl(const std::string& work, const std::string& engineDir) : m_parts(std::make_unique<Parts>()) {
  // U8 keeps a non-ASCII work folder from being read in the ANSI code page.
  const fs::path root = fs::absolute(U8(work + "perl")).make_preferred();
  m_parts->root = Utf8(root);
  fs::create_directories(root / "bin");
  fs::copy_file(fs::path(ZEB_TEST_BIN_DIR) / ZEB_STANDIN, root / "bin" / "perl.exe");
  m_parts->key.emplace(
      std::initializer_list<std::pair<std::wstring, std::wstring>>{{L"Version", L"5.003"}, {L"Path", root.wstring()}});
  // The stand-in perl.exe does each script's work by the script's name.
  for (const char* script : {"hdm.pl", "lhdimport.pl", "lhindex.pl", "dedupekey.pl"})
    WriteBytes(U8(engineDir + script), "");
}

StandInPerl::~StandInPerl() = default;

std::string StandInPerl::Missing() { return ""; }

StandInPerl::Environment StandInPerl::Found() const { return {}; }

void StandInPerl::Forget() { m_parts->key.reset(); }

std::string StandInPerl::root() const { return m_parts->root; }
