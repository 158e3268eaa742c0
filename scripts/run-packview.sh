#!/usr/bin/env bash
# Installs what is missing, builds, and starts packview from the build tree.
# On a machine without a display it starts it under Xvfb instead, waits for
# the Main Page, saves a screenshot of the main window and says where.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$(nproc)" --target packview
program=$PWD/build/bin/packview

# The web engine's sandbox cannot run as root.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$program"
fi

shot=${PACKVIEW_SCREENSHOT:-$PWD/build/packview-screenshot.png}
export PACKVIEW_SCREENSHOT=$shot PACKVIEW_PROGRAM=$program
xvfb-run -a -s "-screen 0 1280x1024x24" bash scripts/screenshot-packview.sh
echo "packview ran under Xvfb; screenshot of the main window: $shot"
