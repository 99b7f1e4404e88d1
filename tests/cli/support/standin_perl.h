// A Perl installation for zebrinet generate, made of stand-ins. Linux: the
// system's perl running the stand-in script, named by a registry file, with
// the batch runner beside the engine. Windows: the stand-in perl.exe, named
// by the registry's Perl key (test programs that use one hold the CTest
// resource lock "perl_key"). Either way the site's scripts lie beside the
// engine, and each step records its arguments in "<script>.args" beside
// itself and tags every line it passes on with its step.
#pragma once

#include <memory>
#include <string>

#include "cli_run.h"

class StandInPerl {
 public:
  explicit StandInPerl(const ProgramCopy& program) : StandInPerl(program.work(), program.dir()) {}
  // work: a folder for its own files; engineDir: the engine library's
  // folder. Both end with "/".
  StandInPerl(const std::string& work, const std::string& engineDir);
  ~StandInPerl();
  StandInPerl(const StandInPerl&) = delete;
  StandInPerl& operator=(const StandInPerl&) = delete;

  // Why this machine cannot have one; empty when it can.
  static std::string Missing();
  // What a run's environment needs to find it.
  ProgramCopy::Environment Found() const;
  // Takes it out of the registry: the engine finds no Perl.
  void Forget();

 private:
  struct Parts;
  std::unique_ptr<Parts> m_parts;
};
