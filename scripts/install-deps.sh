#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the three
# programs need. Non-interactive and idempotent: packages already present are
# skipped, and apt waits for a concurrent apt run instead of failing.
set -euo pipefail

packages=(
  # build
  cmake g++ make pkg-config git
  # faster builds: Ninja and the lld linker (cmake/BuildSpeed.cmake)
  ninja-build lld
  # packview and pagewright: Qt 6 Widgets, WebEngine, Network, PrintSupport, Test
  qt6-base-dev qt6-webengine-dev qt6-tools-dev-tools libgl-dev
  # fonts so pages and windows render the same on every machine
  fonts-dejavu-core
  # headless display, screenshots and the benchmark's timing tools
  xvfb xauth x11-utils openbox imagemagick time procps python3
  # the windows under a Wayland compositor (tests: ctest -L wayland)
  weston qt6-wayland
  # the X11 frame asked for before a window is mapped (shared/FrameExtents)
  libxcb1-dev
  # pagewright's demo-site pictures: SVG sources rendered at build time
  librsvg2-bin
  # readerinstaller: mingw-w64 cross compilers and Wine for the end-to-end tests
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64 wine64 wine
  # its code-page scenarios: locale sources that localedef compiles (ja_JP, zh_CN)
  locales
  # unit tests of the installer core
  libgtest-dev
  # sanitizer build and libFuzzer targets (scripts/test.sh --sanitize, scripts/fuzz.sh)
  clang-14 libclang-rt-14-dev libxml2-dev
  # the Debian package (dpkg-shlibdeps, file) and its desktop files' validators
  dpkg-dev file desktop-file-utils appstream
  # the package's manual pages (scdoc sources), its lint and the man check after install
  scdoc lintian man-db
  # pagewright's sales page in a real browser: headless Chromium, driven over its debugging port
  chromium
  # packview's eBook reader and package search: Qt PDF, SQLite with FTS5, and
  # pdftotext, the program the search's workers read the books' text with
  qt6-pdf-dev libsqlite3-dev poppler-utils
  # the reader's link annotations and named destinations (Apache-2.0), read in its book worker
  libqpdf-dev
  # the reader's tests lock a book with a password
  qpdf
  # the search benchmark's other comparison: a desktop search tool's indexer
  recollcmd
  # the search tests' password-locked eBook
  qpdf
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  bash "$(dirname "$0")/install-web-tools.sh"
  exit 0
fi

SUDO=
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
apt_opts=(-y -q -o DPkg::Lock::Timeout=600 --no-install-recommends)
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get -o DPkg::Lock::Timeout=600 update -q
$SUDO apt-get install "${apt_opts[@]}" "${missing[@]}" </dev/null

bash "$(dirname "$0")/install-web-tools.sh"
