#!/usr/bin/env bash
# Installs what is missing, builds what it starts (the engine, ZEB and its
# help book, zebrinet and the batch runner; no tests) and starts ZEB. It
# builds in a folder of its own, build-run, optimised with symbols: the test
# build (build/, Release with warnings as errors) keeps its own objects, so
# running one after the other recompiles nothing that did not change.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-run --target zebconv ZEB zeb_help zebrinet batchrun
exec build-run/bin/ZEB "$@"
