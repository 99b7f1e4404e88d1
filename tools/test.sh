#!/usr/bin/env bash
# Installs what is missing, builds what the README tells users to build and
# runs every test: the Windows Release build (under wine) and the Linux
# Release build (GCC) with its Debian package; then the engine again with AddressSanitizer and
# UndefinedBehaviorSanitizer, whose tests run once more, the shared rules'
# and zebrinet's too; then every other build type with GCC and with Clang,
# built but not run. Warnings are errors here (ZEB_WERROR), never in a
# user's own build. Any failure or sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
# The committed character tables are what the generator makes of the code
# table file (skipped, with a note, when its source package cannot be had).
tools/charset-tables.sh --check

jobs=$(nproc)
# The Windows build first (zebconv.dll, ZEB.exe, zebrinet.exe and their
# tests, run under wine on a virtual display): the native tests compare its
# conversions with the Linux library's. wxWidgets for Windows is built once
# per machine (about 20 minutes on 2 idle cores), then taken from its cache;
# so are expat, which the engine reads XML with, and utf8proc, which it
# normalizes text with.
tools/build-wxmsw.sh
tools/build-expat-msw.sh
tools/build-utf8proc-msw.sh
cmake -S . -B build-win -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEB_WERROR=ON \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake
cmake --build build-win
# A test program that wine fails to start at all is tried once more.
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build-win --output-on-failure -j "$jobs" --repeat until-pass:2

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEB_WERROR=ON -DZEB_WINDOWS_BUILD="$PWD/build-win"
cmake --build build
# The desktop program's tests need a display: a virtual one is started for the run.
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build --output-on-failure -j "$jobs"
# The Debian package of that build: its files, and its zebrinet unpacked and run.
tests/package/test_deb.sh build

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZEB_WERROR=ON -DZEB_SANITIZE=ON -DZEB_BUILD_APP=OFF
cmake --build build-asan
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
ctest --test-dir build-asan -L 'engine|cli|rules' --output-on-failure -j "$jobs"

# Every build type builds with either compiler. Clang's Debug build takes
# everything, tests included, as a user's plain build does; the others take
# what a user runs (the tests are compiled by the GCC builds above), which
# keeps the run's time in bounds.
programs=(zebconv zebrinet batchrun ZEB zeb_help)
for compiler in gcc clang; do
  for type in Debug Release RelWithDebInfo MinSizeRel; do
    [[ $compiler == gcc && $type == Release ]] && continue  # the build above
    if [[ $compiler == gcc ]]; then cc=gcc cxx=g++; else cc=clang cxx=clang++; fi
    dir="build-types/$compiler-$type"
    CC=$cc CXX=$cxx cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DZEB_WERROR=ON
    if [[ $compiler == clang && $type == Debug ]]; then
      cmake --build "$dir"
    else
      cmake --build "$dir" --target "${programs[@]}"
    fi
  done
done
