#!/bin/sh
# Runs a test program as a Wayland client of a fresh weston with an output of
# SIZE at SCALE: run-with-weston.sh SIZE SCALE PROGRAM [ARGS...]. weston runs
# in a window of its own on a fresh Xvfb screen (its X11 backend), which
# gives it a seat with a keyboard and a pointer, as a desktop has: clipboard
# and text input need one, and a headless weston has none.
# The desktop shell runs without its panel: a Wayland client is told its
# output's size, not the room a panel leaves. Screenshots are allowed
# (weston-screenshooter; pixman draws the output so that there is one to
# take). The program starts once the compositor's socket is there.
size=$1
scale=$2
shift 2
dir=$(mktemp -d) || exit 1
chmod 700 "$dir"
cat >"$dir/weston.ini" <<INI
[core]
idle-time=0
[shell]
panel-position=none
background-color=0xff304050
INI
XDG_RUNTIME_DIR=$dir
export XDG_RUNTIME_DIR
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 "${size}x24" 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
xvfb=$!
# Ends a server; one that has not ended a few seconds after being asked is killed.
end() {
    kill "$1" 2>/dev/null || return 0
    for _ in $(seq 100); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.05
    done
    kill -KILL "$1" 2>/dev/null
    wait "$1" 2>/dev/null
}
cleanup() {
    [ -n "${weston:-}" ] && end "$weston"
    end "$xvfb"
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
until grep -q '^[0-9]' "$dir/display" 2>/dev/null; do
    kill -0 "$xvfb" 2>/dev/null || { echo "run-with-weston.sh: Xvfb did not start" >&2; cat "$dir/xvfb.log" >&2; exit 1; }
    sleep 0.05
done
# The output's mode is given in logical pixels: SIZE is the device's.
DISPLAY=:$(head -n1 "$dir/display") weston --backend=x11-backend.so --width=$((${size%x*} / scale)) \
    --height=$((${size#*x} / scale)) --scale="$scale" --use-pixman --socket=wayland-test \
    --config="$dir/weston.ini" --debug >"$dir/weston.log" 2>&1 &
weston=$!
until [ -S "$dir/wayland-test" ] && grep -q "launching '.*weston-desktop-shell'" "$dir/weston.log"; do
    kill -0 "$weston" 2>/dev/null || { echo "run-with-weston.sh: weston did not start" >&2; cat "$dir/weston.log" >&2; exit 1; }
    sleep 0.05
done
unset DISPLAY
WAYLAND_DISPLAY=wayland-test QT_QPA_PLATFORM=wayland "$@"
