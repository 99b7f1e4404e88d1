// A Perl installation made of stand-ins, for every test that runs hdm.bat
// (the engine's, zebrinet's and ZEB's). Linux: the
// system's perl running the stand-in script, named by a registry file, with
// the batch runner beside the engine. Windows: the stand-in perl.exe, named
// by the registry's Perl key (test programs that use one hold the CTest
// resource lock "perl_key"). Either way the site's scripts lie beside the
// engine, and each step records its arguments in "<script>.args" beside
// itself and tags every line it passes on with its step.
#pragma once

// A step is made to fail by setting one of batch_examples.h's variables
// (kFailStep, kSkipStep, kMinusOneStep, kCrashStep) to the script's name.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class StandInPerl {
 public:
  // Environment settings: a value, or none to unset.
  using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

  // work: a folder for its own files; engineDir: the engine library's
  // folder. Both end with "/".
  StandInPerl(const std::string& work, const std::string& engineDir);
  ~StandInPerl();
  StandInPerl(const StandInPerl&) = delete;
  StandInPerl& operator=(const StandInPerl&) = delete;

  // Why this machine cannot have one; empty when it can.
  static std::string Missing();
  // What a run's environment needs to find it.
  Environment Found() const;
  // The Perl folder, as the registry names it.
  std::string root() const;
  // Takes it out of the registry: the engine finds no Perl.
  void Forget();

 private:
  struct Parts;
  std::unique_ptr<Parts> m_parts;
};
