// The worked example of hdm.bat and plainer requests, shared by the tests of
// its text and of its generation on each platform.
#pragma once

#include <string>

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

}  // namespace batchtest
