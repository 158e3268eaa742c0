#!/bin/sh
# Runs a test program on a fresh Xvfb screen of SIZE with openbox framing its
# windows: run-with-openbox.sh SIZE PROGRAM [ARGS...]. Any number of these run
# at once (xvfb-servers.sh). The program starts once openbox has taken the
# screen (it has announced itself on the root window), so that its first
# window is framed like every other.
. "$(dirname "$0")/xvfb-servers.sh"
size=$1
shift
dir=$(mktemp -d) || exit 1
cleanup() {
    [ -n "${wm:-}" ] && end_server "$wm"
    [ -n "${xvfb:-}" ] && end_server "$xvfb"
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
start_xvfb "$size"
DISPLAY=$xvfb_display
export DISPLAY
openbox >"$dir/openbox.log" 2>&1 &
wm=$!
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    kill -0 "$wm" 2>/dev/null || { echo "run-with-openbox.sh: openbox did not start on $DISPLAY" >&2; cat "$dir/openbox.log" >&2; exit 1; }
    sleep 0.05
done
"$@"
