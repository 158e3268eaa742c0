#!/usr/bin/env bash
# Runs inside an X server: starts packview, waits until the splash has handed
# over and the main window's Main Page has loaded (the "packview.startup" and
# "packview.page" log lines), saves a screenshot of the main window to
# $PACKVIEW_SCREENSHOT and ends the program.
set -euo pipefail
: "${PACKVIEW_PROGRAM:?}" "${PACKVIEW_SCREENSHOT:?}"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---disable-gpu}"
export QT_LOGGING_RULES="packview.page.debug=true;packview.startup.debug=true"
"$PACKVIEW_PROGRAM" 2>"$log" &
pid=$!
# The web engine may load the Main Page hidden while the splash counts down;
# the main window keeps that page, so the load may come before or after the
# window is shown.
main_page_loaded() {
  grep -q 'packview.startup: mark .* main window shown' "$log" && grep -q 'loaded pack:/d11314.dat' "$log"
}
for _ in $(seq 1 300); do
  main_page_loaded && break
  kill -0 "$pid" 2>/dev/null || { cat "$log" >&2; echo "packview ended early" >&2; exit 1; }
  sleep 0.1
done
main_page_loaded || { cat "$log" >&2; echo "Main Page did not load" >&2; kill "$pid"; exit 1; }
window=$(xwininfo -root -tree | awk '/"Corvane eBook Package v3\.2\.1/ {print $1; exit}')
sleep 0.5 # let the compositor-less X server finish painting the loaded page
import -window "${window:-root}" "$PACKVIEW_SCREENSHOT"
kill "$pid"
wait "$pid" 2>/dev/null || true
