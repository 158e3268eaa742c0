#!/bin/sh
# Runs a test program on a fresh Xvfb screen of SIZE with openbox framing its
# windows: run-with-openbox.sh SIZE PROGRAM [ARGS...]. A failed run is run
# once more: openbox can drop the placement a window asks for before it is
# framed (README, known limit). A window that never fits fails both runs.
size=$1
shift
for try in 1 2; do
    xvfb-run -a -s "-screen 0 ${size}x24" sh -c 'openbox >/dev/null 2>&1 & exec "$@"' sh "$@" && exit 0
    echo "run-with-openbox.sh: run $try failed" >&2
done
exit 1
