#!/usr/bin/env bash
# Builds everything and runs every test through ctest.
#   bash scripts/test.sh              the normal build (build/)
#   bash scripts/test.sh --sanitize   every Linux test under AddressSanitizer and
#                                     UndefinedBehaviorSanitizer, built with clang
#                                     (build-sanitize/), plus the fuzz corpora replayed
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" != "--sanitize" ]; then
  bash scripts/build.sh
  cd build
  exec ctest --output-on-failure --timeout 600
fi

bash scripts/install-deps.sh
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCORVANE_SANITIZE=ON -DCORVANE_FUZZ=ON -DREADERINSTALLER_CROSS=OFF
cmake --build build-sanitize --parallel "$(nproc)"
cd build-sanitize
# Every finding ends its test with an error. Tests that start the web engine
# turn off one check in their own environment (see tests/browser/CMakeLists.txt).
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Leaks inside Qt's own libraries only (see the file).
export LSAN_OPTIONS=suppressions=$PWD/../tests/lsan.supp:print_suppressions=0
exec ctest --output-on-failure --timeout 900 -E '^(package|desktop)\.'
