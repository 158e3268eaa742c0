#!/usr/bin/env bash
# Builds everything and runs every test through ctest, in parallel.
#   bash scripts/test.sh              the normal build (build/)
#   bash scripts/test.sh --sanitize   every Linux test under AddressSanitizer and
#                                     UndefinedBehaviorSanitizer, built with clang
#                                     (build-sanitize/), plus the fuzz corpora replayed
#   bash scripts/test.sh --sanitize --build-only
#                                     builds build-sanitize/ and runs nothing
#                                     (.ci/run builds it beside the first suite)
# Further arguments go to ctest, e.g. `bash scripts/test.sh -L unit` runs one
# tier (unit, gui, engine, process, wine, package; cmake/Corvane.cmake).
set -euo pipefail
cd "$(dirname "$0")/.."

# Every test names its tier: a test without a label would escape `ctest -L`.
check_labels() {
  local unlabelled
  unlabelled=$(ctest -N -LE '.' | sed -n 's/^ *Test *#[0-9]*: *//p')
  if [ -n "$unlabelled" ]; then
    echo "test.sh: tests without a tier label (LABELS): $unlabelled" >&2
    exit 1
  fi
}

jobs=$(nproc)
sanitize=0
build_only=0
if [ "${1:-}" = "--sanitize" ]; then sanitize=1; shift; fi
if [ $sanitize = 1 ] && [ "${1:-}" = "--build-only" ]; then build_only=1; shift; fi

if [ $sanitize = 0 ]; then
  bash scripts/build.sh
  cd build
  check_labels
  exec ctest --output-on-failure --timeout 600 -j"$jobs" "$@"
fi

bash scripts/install-deps.sh
source scripts/generator.sh
# Only what this suite runs: no benchmarks, no cross-built installer.
cmake -S . -B build-sanitize $(corvane_generator build-sanitize) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCORVANE_SANITIZE=ON -DCORVANE_FUZZ=ON -DREADERINSTALLER_CROSS=OFF -DCORVANE_BENCH=OFF
cmake --build build-sanitize --parallel "$jobs"
if [ $build_only = 1 ]; then exit 0; fi
cd build-sanitize
check_labels
# Every finding ends its test with an error. Tests that start the web engine
# turn off one check in their own environment (see tests/browser/CMakeLists.txt).
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Leaks inside Qt's own libraries only (see the file).
export LSAN_OPTIONS=suppressions=$PWD/../tests/lsan.supp:print_suppressions=0
# The Wayland tier stays out: Qt's Wayland client loads Mesa's EGL driver,
# which is unloaded at exit with blocks the leak check can no longer name,
# and without EGL Qt draws no title bars there; the same code runs here on
# X11 and offscreen.
exec ctest --output-on-failure --timeout 900 -j"$jobs" -E '^(package|desktop)\.' -LE wayland "$@"
