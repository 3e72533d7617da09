#!/usr/bin/env bash
# Builds the project and runs every test. With --sanitize the build uses the address and
# undefined-behaviour sanitizers (folder build-asan).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-debian.sh
# Debug information as line tables only (-g1): stack traces and profiles still name files
# and lines, and the build takes about a sixth less time than with full debug information.
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DKSTV_SANITIZE=ON -DKSTV_BENCH=OFF \
    -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 >/dev/null
else
  dir=build
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" >/dev/null
fi
cmake --build "$dir" -j2
ctest --test-dir "$dir" --output-on-failure -j2
