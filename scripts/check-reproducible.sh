#!/usr/bin/env bash
# Builds the Debian package twice from the same source in two build folders
# at different paths, at different times, and checks that the two .deb files
# are byte for byte the same.
#   check-reproducible.sh [work folder]   (default: a new temporary folder)
# The second copy of the source is the last commit (git archive), so that
# uncommitted changes do not count; the first build is of that copy too.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/generator.sh
work=${1:-$(mktemp -d)}
mkdir -p "$work"
jobs=${JOBS:-4}
# As scripts/build.sh: the changelog's date for the resource compiler.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l desktop/debian/changelog -S Timestamp)}
targets=(packview pagewright pagewright-windows corvane_licences debian_files pagewright_site)
commit=$(git rev-parse HEAD)
for copy in one two; do
    rm -rf "$work/$copy"
    mkdir -p "$work/$copy/source"
    # Extracted only now, after the first build: its files' times differ.
    git archive "$commit" | tar -x -C "$work/$copy/source"
    # Folders of different depth: no path may reach the package.
    build=$work/$copy/build-$copy${copy/two/-elsewhere}
    # Configured as scripts/package.sh does (tests included: they decide which
    # targets share a precompiled header, which the code generators see).
    cmake -S "$work/$copy/source" -B "$build" $(corvane_generator "$build") -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        >"$work/$copy.configure.log"
    cmake --build "$build" --parallel "$jobs" --target "${targets[@]}" >"$work/$copy.build.log"
    (cd "$build" && cpack -G DEB -B "$work/$copy/package" >"$work/$copy.cpack.log")
done
one=$(ls "$work"/one/package/*.deb)
two=$(ls "$work"/two/package/*.deb)
if cmp "$one" "$two"; then
    echo "reproducible: $(basename "$one"), $(stat -c %s "$one") bytes, sha256 $(sha256sum <"$one" | cut -c1-16)"
else
    echo "NOT reproducible: $one and $two differ; what differs:" >&2
    mkdir -p "$work/one/x" "$work/two/x"
    dpkg-deb -R "$one" "$work/one/x"
    dpkg-deb -R "$two" "$work/two/x"
    diff "$work/one/x/DEBIAN/md5sums" "$work/two/x/DEBIAN/md5sums" >&2 || true
    exit 1
fi
