// The worked example of hdm.bat and plainer requests, shared by the tests of
// its text and of its generation on each platform.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "batch.h"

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
    "pause\n";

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
