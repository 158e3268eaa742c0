#!/usr/bin/env bash
# Runs every fuzz target for a given time and prints its figures.
#   bash scripts/fuzz.sh [seconds per target, default 600] [target ...]
# New inputs go to build-sanitize/fuzz-work/<target>/; crashes to
# build-sanitize/fuzz-work/<target>-crash-*. With FUZZ_MERGE=1 the inputs that
# add coverage are merged into the saved corpus fuzz/corpus/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true

bash scripts/install-deps.sh
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCORVANE_SANITIZE=ON -DCORVANE_FUZZ=ON -DREADERINSTALLER_CROSS=OFF >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi
cmake --build build-sanitize --parallel "$(nproc)" --target "${targets[@]/#/fuzz_}"

work=$PWD/build-sanitize/fuzz-work
mkdir -p "$work"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen

run_one() {
  local name=$1
  mkdir -p "$work/$name"
  build-sanitize/fuzz/fuzz_"$name" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$work/$name-" -timeout=10 -rss_limit_mb=4096 \
    "$work/$name" "fuzz/corpus/$name" >"$work/$name.log" 2>&1
  echo "$name: exit $?"
}
export -f run_one
export seconds work
printf '%s\n' "${targets[@]}" | xargs -P "$(nproc)" -I{} bash -c 'run_one {}' || true

status=0
for name in "${targets[@]}"; do
  log=$work/$name.log
  done_line=$(grep -E '^#[0-9]+\s+DONE' "$log" | tail -n 1 || true)
  execs=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}' || true)
  crashes=$(ls "$work/$name"-crash-* "$work/$name"-timeout-* "$work/$name"-leak-* "$work/$name"-oom-* 2>/dev/null | wc -l)
  printf '%-14s executions %-10s %s  findings %s\n' "$name" "${execs:-?}" "${done_line:-(no DONE line, see $log)}" "$crashes"
  [ "$crashes" -eq 0 ] || status=1
  if [ "${FUZZ_MERGE:-0}" = 1 ]; then
    build-sanitize/fuzz/fuzz_"$name" -merge=1 "fuzz/corpus/$name" "$work/$name" >/dev/null 2>&1 || status=1
  fi
done
exit $status
