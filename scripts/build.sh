#!/usr/bin/env bash
# Installs what is missing, then configures and builds everything into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
source scripts/generator.sh
# The source's date, as dpkg-buildpackage sets it from the changelog: Qt's
# resource compiler then stamps resources with it instead of the files'
# times, so the same source gives the same programs in any checkout.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l desktop/debian/changelog -S Timestamp)
  export SOURCE_DATE_EPOCH
fi
cmake -S . -B build $(corvane_generator build) -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build build --parallel "$(nproc)"
