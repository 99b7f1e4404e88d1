#include <filesystem>

#include "batch_scratch.h"
#include "standin_perl.h"

namespace fs = std::filesystem;

namespace {
constexpr const char* kPerl = "/usr/bin/perl";
}

struct StandInPerl::Parts {
  std::string registry;
};

StandInPerl::StandInPerl(const std::string& work, const std::string& engineDir) : m_parts(std::make_unique<Parts>()) {
  fs::create_directories(work + "perl/bin");
  fs::create_symlink(kPerl, work + "perl/bin/perl");
  m_parts->registry = work + "hklm.reg";
  WriteBytes(m_parts->registry, batchtest::PerlRegistry({{"Path", work + "perl"}}));
  // The runner and the site's scripts lie beside the engine library.
  fs::create_symlink(ZEB_BIN_DIR "/batchrun", engineDir + "batchrun");
  for (const char* script : {"hdm.pl", "lhdimport.pl", "lhindex.pl", "dedupekey.pl"})
    fs::copy_file(ZEB_FIXTURES_DIR "/batch/standin.pl", engineDir + script);
}

StandInPerl::~StandInPerl() = default;

// The symlink made by the constructor needs this perl, so its absence is the only reason given.
std::string StandInPerl::Missing() { return fs::exists(kPerl) ? "" : std::string("needs ") + kPerl; }

ProgramCopy::Environment StandInPerl::Found() const { return {{"ZEBRINET_REGISTRY", m_parts->registry}}; }

void StandInPerl::Forget() { fs::remove(m_parts->registry); }
