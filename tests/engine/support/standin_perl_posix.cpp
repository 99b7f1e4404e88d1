/*
 * Builds a Perl installation for engine tests on Linux. It makes a folder whose bin/perl links to
 * the system perl, and a registry file whose Version and Path values name that folder. Found hands
 * the file's path to the engine in ZEBRINET_REGISTRY, and Forget deletes the file. Missing gives
 * an empty text when /usr/bin/perl exists, and otherwise the reason the tests cannot run.
 */
#include <filesystem>

#include "batch_scratch.h"
#include "scratch_folder.h"
#include "standin_perl.h"

namespace fs = std::filesystem;

namespace {
constexpr const char* kPerl = "/usr/bin/perl";
}

struct StandInPerl::Parts {
  std::string registry;
  std::string root;
};

// work and engineDir are joined to file names with no separator added, so each must end with one.
// The links and copies below fail if their targets already exist.
StandInPerl::StandInPerl(const std::string& work, const std::string& engineDir) : m_parts(std::make_unique<Parts>()) {
  m_parts->root = work + "perl";
  fs::create_directories(m_parts->root + "/bin");
  fs::create_symlink(kPerl, m_parts->root + "/bin/perl");
  m_parts->registry = work + "hklm.reg";
  WriteBytes(m_parts->registry, batchtest::PerlRegistry({{"Version", "5.003"}, {"Path", m_parts->root}}));
  // The runner and the site's scripts lie beside the engine library.
  fs::create_symlink(ZEB_BIN_DIR "/batchrun", engineDir + "batchrun");
  for (const char* script : {"hdm.pl", "lhdimport.pl", "lhindex.pl", "dedupekey.pl"})
    fs::copy_file(ZEB_FIXTURES_DIR "/batch/standin.pl", engineDir + script);
}

StandInPerl::~StandInPerl() = default;

std::string StandInPerl::Missing() { return fs::exists(kPerl) ? "" : std::string("needs ") + kPerl; }

StandInPerl::Environment StandInPerl::Found() const { return {{"ZEBRINET_REGISTRY", m_parts->registry}}; }

void StandInPerl::Forget() { fs::remove(m_parts->registry); }

std::string StandInPerl::root() const { return m_parts->root; }
