// The commands of zebrinet, each a call or two of the engine's exports with
// the arguments ZEB's pages would pass. Each answers the exit status.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zeb::cli {

struct ConvertOptions {
  std::string input;
  std::string output;
  std::string format = "0";  // a name or a row number
  std::optional<std::string> log;
  int skip = 0;  // characters between records
  bool quiet = false;
  bool recover = false;  // go on past damaged records
  std::string charset = "as-read";  // the characters of the output: a name of kCharsetNames
  std::optional<std::string> holdings;  // holdings records in a file of their own
};
int RunConvert(const ConvertOptions& options);

// The folder where the engine keeps holdings.dat and hdm.bat.
std::string EngineDataFolder();

int RunFormats(bool json);

struct FormatSaveOptions {
  std::string name;
  std::string issn;
  std::string title;
  std::vector<std::string> holdings;
  bool separate = false;
  bool holdingsFollow = false;  // implies separate
};
int RunFormatSave(const FormatSaveOptions& options);

struct GenerateOptions {
  std::string input;
  std::string outputDirectory;
  std::string fixups;
  std::optional<std::string> filter;  // empty: the engine's filter script; none: rules::kFilterByDefault
  bool noFilter = false;
  std::optional<std::string> defaultMessage;  // none: the engine's text
  std::optional<std::string> precedingText;   // none: the engine's text
  std::string delimiter;
  bool noWait = false;  // hdm.bat ends without waiting for a key
};
int RunGenerate(const GenerateOptions& options);

// Writes "zebrinet: <command>: <text>" and a line end to standard error.
void Complain(const std::string& command, const std::string& text);

}  // namespace zeb::cli
