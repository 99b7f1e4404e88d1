// zebrinet: ZEB's two stages and its format definitions from the command
// line, for loads run by scripts and schedulers. Like ZEB it is bound to
// the engine library when it starts and uses its exports only.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "commands.h"
#include "console.h"
#include "run_outcome.h"

namespace {

using namespace zeb::cli;

// Ends every usage complaint, from the unknown-command check and from any parse error alike, so
// that each one points the user to the help.
constexpr const char* kTryHelp = "run 'zebrinet --help', or 'zebrinet COMMAND --help'";

// Where the rest is told: Windows has no man, and its users set Perl's
// registry key themselves.
#ifdef _WIN32
constexpr const char* kManual =
    "See zebrinet.txt beside zebrinet.exe. Perl is found through the registry; as an\n"
    "administrator, with the folder that holds bin\\perl.exe:\n"
    "  reg add \"HKLM\\SOFTWARE\\VARNEX INFORMATION\\PERL5003\" /v Path /t REG_SZ /d \"C:\\Perl\"";
#else
// The last sentence of the help footer. On Windows the text also tells how to set the Perl
// registry key; elsewhere the manual page covers the rest.
constexpr const char* kManual = "See zebrinet(1).";
#endif

}  // namespace

// Parses the command line with CLI11 and runs exactly one command, whose result becomes the exit
// status. A wrong command line gives kExitUsage (64) before anything runs.
int main(int argc, char** argv) {
  // Every text from here on is UTF-8, on Windows too.
  const std::vector<std::string> arguments = Utf8Arguments(argc, argv);
  // Each pointer points into a string in `arguments`, which lives until main returns, so the
  // pointers stay valid through the parse.
  std::vector<const char*> words;
  for (const std::string& a : arguments) words.push_back(a.c_str());
  // From here on, both the unknown-command check and the parse use the count of the UTF-8 list
  // rather than the count the system passed.
  argc = static_cast<int>(words.size());
  CLI::App app{"Converts MARC serials records to tab-separated text and builds holdings load files.", "zebrinet"};
  app.set_version_flag("--version", "zebrinet " ZEB_VERSION_STRING);
  // Exactly one top-level command is required. Giving none is a ParseError and exits with 64.
  app.require_subcommand(1);
  // The footer is built at run time because the folder that holds the formats comes from the
  // engine library.
  app.footer("Formats (holdings.dat) and hdm.bat are kept in " + EngineDataFolder() +
             "\n\n"
             "Exit status: 0 done, 1 done with record errors (or a format the engine did not store),\n"
             "2 interrupted, a file could not be opened or a holdings load failed, 64 a wrong command\n"
             "line. " +
             kManual);

  ConvertOptions convert;
  CLI::App* convertCommand = app.add_subcommand("convert", "Convert a file of MARC records to tab-separated text");
  convertCommand->add_option("INPUT", convert.input, "The MARC file")->required();
  convertCommand->add_option("OUTPUT", convert.output, "The text file to write")->required();
  convertCommand->add_option("--format", convert.format, "Format name (any case) or row number; default 0")
      ->type_name("NAME|NUMBER");
  convertCommand->add_option("--log", convert.log, "Write record problems to this log file")->type_name("FILE");
  // A value outside 0 to 32767 fails the check while parsing, and the run exits with 64.
  convertCommand->add_option("--skip", convert.skip, "Characters between records to skip; default 0")
      ->type_name("N")
      ->check(CLI::Range(0, 32767));
  convertCommand->add_flag("--quiet", convert.quiet, "Show only why a run stopped early, if it did, and the closing messages");
  convertCommand->add_flag("--recover", convert.recover,
                           "Go on past damaged records (a wrong length), reporting and skipping each");
  convertCommand
      ->add_option("--charset", convert.charset,
                   "Characters in the output: as-read (the records' own bytes, the default), utf-8 (MARC-8 "
                   "decoded, UTF-8 checked) or cp1252 (Windows code page 1252)")
      ->type_name("as-read|utf-8|cp1252")
      ->check(CLI::IsMember({"as-read", "utf-8", "cp1252"}, CLI::ignore_case));
  convertCommand
      ->add_option("--holdings", convert.holdings,
                   "Holdings records in a file of their own, joined to INPUT's records by 004 = 001")
      ->type_name("FILE");

  bool json = false;
  CLI::App* formatsCommand = app.add_subcommand("formats", "List the engine's format table");
  formatsCommand->add_flag("--json", json, "As a JSON array");

  FormatSaveOptions save;
  CLI::App* formatCommand = app.add_subcommand("format", "Change the format table");
  // "format" alone is not a whole command: it needs "save" after it, or the parse fails.
  formatCommand->require_subcommand(1);
  CLI::App* saveCommand = formatCommand->add_subcommand("save", "Add a format, or replace the one of that name");
  saveCommand->add_option("NAME", save.name, "The format's name (up to 30 bytes)")->required();
  saveCommand->add_option("--issn", save.issn, "Tag and subfield codes of the ISSN, e.g. 022/a")
      ->type_name("TAG[/SUBFIELDS]")
      ->required();
  saveCommand->add_option("--title", save.title, "Tag and subfield codes of the title, e.g. 245/anp")
      ->type_name("TAG[/SUBFIELDS]")
      ->required();
  saveCommand
      ->add_option("--holdings", save.holdings,
                   "Up to five holdings fields, e.g. 852/abhIt,866/a,866/z*; a closing * makes each code end a line")
      ->type_name("TAG/SUBFIELDS[*],...")
      ->delimiter(',');
  saveCommand->add_flag("--separate", save.separate, "Holdings come in separate (USMARC) holdings records");
  saveCommand->add_flag("--holdings-follow", save.holdingsFollow,
                        "Each bibliographic record is followed by its holdings records (implies --separate)");

  GenerateOptions generate;
  CLI::App* generateCommand =
      app.add_subcommand("generate", "Write hdm.bat for a converted text and run it to build the load files");
  generateCommand->add_option("INPUT", generate.input, "The tab-separated text")->required();
  generateCommand->add_option("OUTDIR", generate.outputDirectory, "The folder for the load files")->required();
  generateCommand->add_option("--fixups", generate.fixups, "Fix-up files, separated by ';'")->type_name("A;B");
  CLI::Option* filter =
      generateCommand
          ->add_option("--filter", generate.filter,
                       "Run a filter; without NAME the engine's (dedupekey.pl)")
          ->type_name("[NAME]")
          ->expected(0, 1);
  CLI::Option* noFilter = generateCommand->add_flag("--no-filter", generate.noFilter, "Run without a filter (the default)");
  // Giving both --filter and --no-filter is a ParseError, so the run exits with 64.
  filter->excludes(noFilter);
  generateCommand->add_option("--default-message", generate.defaultMessage, "Default message; default the engine's")
      ->type_name("TEXT");
  generateCommand->add_option("--preceding", generate.precedingText, "Preceding text; default the engine's")
      ->type_name("TEXT");
  generateCommand->add_option("--delimiter", generate.delimiter,
                              "The data's delimiter if not tab: one character, or \\ and one character")
      ->type_name("D");
  generateCommand->add_flag("--no-wait", generate.noWait,
                            "Skip the final pause (so when input is no console)");

  // Left to the parser, a word that is no command reads as a missing one.
  if (argc > 1 && words[1][0] != '-') {
    const std::string command = words[1];
    // The match is on the exact name, case included, so "Convert" is reported as unknown.
    const auto known = app.get_subcommands([&command](CLI::App* sub) { return sub->get_name() == command; });
    if (known.empty()) {
      Complain("", "unknown command '" + command + "'; " + kTryHelp);
      return kExitUsage;
    }
  }
  try {
    app.parse(argc, words.data());
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    Complain("", std::string(e.what()) + "; " + kTryHelp);
    return kExitUsage;
  }

  // A subcommand tests true once the parse has seen it. "format save" is checked through
  // saveCommand, because formatCommand alone runs nothing.
  if (*convertCommand) return RunConvert(convert);
  if (*formatsCommand) return RunFormats(json);
  if (*saveCommand) return RunFormatSave(save);
  if (*generateCommand) return RunGenerate(generate);
  // Reached only if none of the four commands tested true.
  return kExitUsage;
}
