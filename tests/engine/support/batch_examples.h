// The worked example of hdm.bat and plainer requests, shared by the tests of
// its text and of its generation on each platform.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "batch.h"
#include "messages.h"

namespace batchtest {

// The worked example: Perl root C:\Perl, engine folder C:\Conv\.
inline const std::string kExampleFilter =
    R"("C:\Perl\bin\perl.exe" -I"C:\Perl\lib" "C:\Conv\dedupekey.pl"  -i "C:\Data\serials.txt"  -o "filtered.tmp" -b #)" "\n";
inline const std::string kExampleMain =
    R"("C:\Perl\bin\perl.exe" -I"C:\Perl\lib" "C:\Conv\hdm.pl" "filtered.tmp" "C:\Data\fix1.txt" "C:\Data\fix2.txt"  -o "D:\Load\torva.dat"  -m "D:\Load\torva.lhm" -l "D:\Load\torva.log" -b # -d "Ask at the desk" -i "Holdings:" -c "C:\Conv\holdout.cfg")" "\n";
inline const std::string kLoadLines =
    R"("C:\Perl\bin\perl.exe" -I"C:\Perl\lib" "C:\Conv\lhdimport.pl" -s "D:\Load\torva.dat" > "D:\Load\torva.lhd")" " \n"
    R"("C:\Perl\bin\perl.exe" -I"C:\Perl\lib" -n "C:\Conv\lhindex.pl" < "D:\Load\torva.lhm" > "D:\Load\torva.lhi")" " \n";
inline const std::string kTrailer =
    "@echo off\n"
    "echo Conversion to VX format complete\n"
    "echo Check the log file for any errors\n"
    "@if not \"%~1\"==\"nowait\" pause\n";

// The whole worked example: the status "started" first, every load file of
// the chain removed, each step's command line with its checks (the filter's
// file removed before it, its exit status and the files its script makes
// checked after it), the closing lines, and a stop for each step.
inline const std::string kExampleBatch =
    "@setlocal DisableDelayedExpansion\n"
    R"(@echo started>"C:\Conv\hdm.status")" "\n"
    R"(@if exist "D:\Load\torva.dat" del "D:\Load\torva.dat")" "\n"
    R"(@if exist "D:\Load\torva.lhm" del "D:\Load\torva.lhm")" "\n"
    R"(@if exist "D:\Load\torva.lhd" del "D:\Load\torva.lhd")" "\n"
    R"(@if exist "D:\Load\torva.lhi" del "D:\Load\torva.lhi")" "\n"
    R"(@if exist "D:\Load\torva.log" del "D:\Load\torva.log")" "\n"
    "@if exist \"filtered.tmp\" del \"filtered.tmp\"\n" + kExampleFilter +
    "@if not \"%errorlevel%\"==\"0\" goto filter\n"
    "@if not exist \"filtered.tmp\" goto filter\n" + kExampleMain +
    "@if not \"%errorlevel%\"==\"0\" goto hdm\n"
    R"(@if not exist "D:\Load\torva.dat" goto hdm)" "\n"
    R"(@if not exist "D:\Load\torva.lhm" goto hdm)" "\n" + kLoadLines.substr(0, kLoadLines.find('\n') + 1) +
    "@if not \"%errorlevel%\"==\"0\" goto import\n" + kLoadLines.substr(kLoadLines.find('\n') + 1) +
    "@if not \"%errorlevel%\"==\"0\" goto index\n"
    R"(@echo complete>"C:\Conv\hdm.status")" "\n" + kTrailer +
    "exit /b 0\n"
    ":filter\n"
    "@echo off\n"
    "echo The holdings load stopped: the filter dedupekey.pl failed. The load files are not complete.\n"
    R"(echo filter>"C:\Conv\hdm.status")" "\n"
    "@if not \"%~1\"==\"nowait\" pause\n"
    "exit /b 1\n"
    ":hdm\n"
    "@echo off\n"
    "echo The holdings load stopped: hdm.pl failed. The load files are not complete.\n"
    R"(echo hdm>"C:\Conv\hdm.status")" "\n"
    "@if not \"%~1\"==\"nowait\" pause\n"
    "exit /b 2\n"
    ":import\n"
    "@echo off\n"
    "echo The holdings load stopped: lhdimport.pl failed. The load files are not complete.\n"
    R"(echo import>"C:\Conv\hdm.status")" "\n"
    "@if not \"%~1\"==\"nowait\" pause\n"
    "exit /b 3\n"
    ":index\n"
    "@echo off\n"
    "echo The holdings load stopped: lhindex.pl failed. The load files are not complete.\n"
    R"(echo index>"C:\Conv\hdm.status")" "\n"
    "@if not \"%~1\"==\"nowait\" pause\n"
    "exit /b 4\n";

// The lines of a batch text that run a step, in order: those the console
// shows before the closing lines.
inline std::vector<std::string> CommandLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = text.substr(start, end - start + 1);
    if (line == "@echo off\n") break;
    if (!line.starts_with('@')) lines.push_back(line);
  }
  return lines;
}

// Collects the engine's messages while it lives.
class Messages {
 public:
  Messages() { zeb::RegisterCallback(reinterpret_cast<intptr_t>(&text_), &Take); }
  ~Messages() { zeb::RegisterCallback(0, nullptr); }
  Messages(const Messages&) = delete;
  Messages& operator=(const Messages&) = delete;
  const std::string& text() const { return text_; }

 private:
  static int32_t Take(const char* message, intptr_t self) {
    *reinterpret_cast<std::string*>(self) += message;
    return 1;
  }
  std::string text_;
};

// How the stand-in scripts (and the stand-in perl.exe) end the step named
// by the variable's value, the script's name: with exit status 3, without
// writing their files (status 0), with status -1 (Perl's exit(-1), which
// the system has as 255 where statuses are unsigned), or crashing.
inline constexpr const char* kFailStep = "ZEB_STANDIN_FAIL";
inline constexpr const char* kSkipStep = "ZEB_STANDIN_SKIP";
inline constexpr const char* kMinusOneStep = "ZEB_STANDIN_MINUS_ONE";
inline constexpr const char* kCrashStep = "ZEB_STANDIN_CRASH";

// Texts that the command interpreter or the program's C runtime would act on
// in their own ways, each of which must reach the scripts as it was typed.
struct TypedText {
  const char* what;
  std::string text;
};
inline const std::vector<TypedText> kTypedTexts = {
    {"trailing backslash", R"(Siehe C:\Bestand\)"},
    {"escaped quote", R"(a\"b)"},
    {"two backslashes and a quote", R"(a\\"b)"},
    {"quote alone", "\""},
    {"quotes and active characters", R"(50% off & "free" | <b> ^c (x) %%)"},
    {"variable", "%PATH%"},
    {"delayed variable", "!x! !PATH!"},
    {"caret", "^"},
    {"ampersand", "&"},
    {"pipe", "|"},
    {"less than", "<"},
    {"greater than", ">"},
    {"option-like", R"(x\" -o "y)"},
    {"five scripts", "Bestände Périodiques Ærø Περιοδικά Журналы"},
};

// Delimiters as typed: one character, or a backslash and one character.
inline const std::vector<TypedText> kTypedDelimiters = {
    {"escaped tab", R"(\t)"}, {"blank", " "},     {"quote", "\""},     {"backslash", "\\"}, {"escaped quote", R"(\")"},
    {"percent", "%"},        {"ampersand", "&"}, {"caret", "^"},       {"empty", ""},       {"exclamation", "!"},
};

inline zeb::BatchRequest Example() {
  return {R"(C:\Data\serials.txt)", R"(D:\Load)", R"(C:\Data\fix1.txt;C:\Data\fix2.txt)", "dedupekey.pl",
          "Ask at the desk",        "Holdings:",  "#"};
}

// A request without filter and fix-up files.
inline zeb::BatchRequest Plain() { return {"in.txt", R"(D:\Load)", "", "", "", "", std::nullopt}; }

inline std::string Text(const zeb::BatchRequest& r) { return zeb::BatchText(r, R"(C:\Perl)", R"(C:\Conv\)"); }

inline std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
  return text;
}

// The input the tests of the whole chain give hdm.bat, and what the stand-in
// scripts make of it: each line with the tags of the steps it went through.
inline const std::string kChainInput = "0028-0836\tNature\tv.1-\n\n1234-5678\tScience\t\n\n";
inline std::string Tagged(const std::string& tags) {
  std::string out;
  for (size_t start = 0, end; (end = kChainInput.find('\n', start)) != std::string::npos; start = end + 1)
    out += tags + " " + kChainInput.substr(start, end - start + 1);
  return out;
}

// Checks what one run of the whole chain left: the filter's output, and the
// load files as load(name) reads them from the output folder.
inline void ExpectChainFiles(const std::string& filtered, const std::function<std::string(const std::string&)>& load) {
  EXPECT_EQ(filtered, Tagged("flt"));
  EXPECT_EQ(load("torva.dat"), Tagged("dat flt"));
  EXPECT_EQ(load("torva.lhm"), Tagged("lhm flt"));
  EXPECT_EQ(load("torva.lhd"), Tagged("lhd dat flt"));
  EXPECT_EQ(load("torva.lhi"), Tagged("lhi lhm flt"));
  EXPECT_EQ(load("torva.log"), "log\n");
}

// Checks what the scripts of that run were given: received(script) is the
// list a script recorded; out is the output folder with its separator.
inline void ExpectChainArguments(const std::function<std::vector<std::string>(const std::string&)>& received,
                                 const std::string& input, const std::string& out, const std::string& folder) {
  using Words = std::vector<std::string>;
  EXPECT_EQ(received("dedupekey.pl"), (Words{"-i", input, "-o", "filtered.tmp", "-b", "#"}));
  EXPECT_EQ(received("hdm.pl"), (Words{"filtered.tmp", "-o", out + "torva.dat", "-m", out + "torva.lhm", "-l",
                                       out + "torva.log", "-b", "#", "-d", "Ask at the desk", "-i", "Holdings:", "-c",
                                       folder + "holdout.cfg"}));
  EXPECT_EQ(received("lhdimport.pl"), (Words{"-s", out + "torva.dat"}));
  EXPECT_EQ(received("lhindex.pl"), Words{});
}

}  // namespace batchtest
