#!/bin/sh
# Runs a test program on a fresh Xvfb screen of SIZE with openbox framing its
# windows: run-with-openbox.sh SIZE PROGRAM [ARGS...]. The server picks a free
# display number itself (-displayfd), so any number of these run at once. The
# program starts once openbox has taken the screen (it has announced itself on
# the root window), so that its first window is framed like every other.
size=$1
shift
dir=$(mktemp -d) || exit 1
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 "${size}x24" 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
xvfb=$!
cleanup() {
    [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
# The server writes its number once it listens.
until grep -q '^[0-9]' "$dir/display" 2>/dev/null; do
    kill -0 "$xvfb" 2>/dev/null || { echo "run-with-openbox.sh: Xvfb did not start" >&2; cat "$dir/xvfb.log" >&2; exit 1; }
    sleep 0.05
done
DISPLAY=:$(head -n1 "$dir/display")
export DISPLAY
openbox >"$dir/openbox.log" 2>&1 &
wm=$!
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    kill -0 "$wm" 2>/dev/null || { echo "run-with-openbox.sh: openbox did not start on $DISPLAY" >&2; cat "$dir/openbox.log" >&2; exit 1; }
    sleep 0.05
done
"$@"
