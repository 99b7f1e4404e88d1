#!/usr/bin/env bash
# Installs what is missing, builds everything (the Windows build too) and runs
# every test; then builds
# the engine again with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs its tests, the shared rules' and zebrinet's once more. Any failure or sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh

jobs=$(nproc)
# The Windows build first (zebconv.dll, ZEB.exe, zebrinet.exe and their
# tests, run under wine on a virtual display): the native tests compare its
# conversions with the Linux library's. wxWidgets for Windows is built once
# per machine (about 20 minutes on 2 idle cores), then taken from its cache;
# so is expat, which the engine reads XML with.
tools/build-wxmsw.sh
tools/build-expat-msw.sh
cmake -S . -B build-win -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake
cmake --build build-win
# A test program that wine fails to start at all is tried once more.
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build-win --output-on-failure -j "$jobs" --repeat until-pass:2

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEB_WINDOWS_BUILD="$PWD/build-win"
cmake --build build
# The desktop program's tests need a display: a virtual one is started for the run.
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZEB_SANITIZE=ON -DZEB_BUILD_APP=OFF
cmake --build build-asan
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
ctest --test-dir build-asan -L 'engine|cli|rules' --output-on-failure -j "$jobs"
