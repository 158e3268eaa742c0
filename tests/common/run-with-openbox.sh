#!/bin/sh
# Runs a test program on a fresh Xvfb screen of SIZE with openbox framing its
# windows: run-with-openbox.sh SIZE PROGRAM [ARGS...]. The program starts once
# openbox has taken the screen (it has announced itself on the root window),
# so that its first window is framed like every other.
size=$1
shift
exec xvfb-run -a -s "-screen 0 ${size}x24" sh -c '
openbox >/dev/null 2>&1 &
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    kill -0 $! 2>/dev/null || { echo "run-with-openbox.sh: openbox did not start" >&2; exit 1; }
    sleep 0.1
done
exec "$@"' sh "$@"
