#!/usr/bin/env bash
# Installs what is missing, builds, and makes the Debian package
# build/package/corvane-ebook-package_<version>_<arch>.deb with CPack.
#   --check  then also installs it on this machine with apt-get, starts both
#            programs from the installed commands and purges it again (root).
set -euo pipefail
cd "$(dirname "$0")/.."
check=
if [ "${1:-}" = --check ]; then check=1; shift; fi
bash scripts/build.sh "$@"
(cd build && cpack -G DEB -B package)
deb=$(ls build/package/corvane-ebook-package_*.deb)
echo "package: $deb"
if [ -n "$check" ]; then
  bash tests/package/deb-install-test.sh --system build build/package/system-check
fi
