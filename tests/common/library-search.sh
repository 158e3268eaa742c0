#!/usr/bin/env bash
# A program must not look for its libraries in the current directory: run it
# from a directory that holds a broken copy of every library it names (and of
# the loader's hardware-capability subfolders), and it must still start.
#
#   library-search.sh <program> [arguments...]
set -euo pipefail

program=$(realpath "$1"); shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

libraries=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[ -n "$libraries" ] || { echo "FAIL: readelf found no libraries in $program" >&2; exit 1; }
for dir in . glibc-hwcaps/x86-64-v4 glibc-hwcaps/x86-64-v3 glibc-hwcaps/x86-64-v2 tls x86_64; do
    mkdir -p "$work/$dir"
    for lib in $libraries; do : >"$work/$dir/$lib"; done
done

cd "$work"
if ! output=$("$program" "$@" 2>&1); then
    echo "FAIL: $program did not start from a directory holding broken libraries:" >&2
    echo "$output" >&2
    exit 1
fi
echo "PASS: $(basename "$program") ignores the libraries in the current directory ($(wc -w <<<"$libraries") names planted)"
