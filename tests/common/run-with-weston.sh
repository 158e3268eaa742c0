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
. "$(dirname "$0")/xvfb-servers.sh"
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
cleanup() {
    [ -n "${weston:-}" ] && end_server "$weston"
    [ -n "${xvfb:-}" ] && end_server "$xvfb"
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
start_xvfb "$size"
# The output's mode is given in logical pixels: SIZE is the device's.
DISPLAY=$xvfb_display weston --backend=x11-backend.so --width=$((${size%x*} / scale)) \
    --height=$((${size#*x} / scale)) --scale="$scale" --use-pixman --socket=wayland-test \
    --config="$dir/weston.ini" --debug >"$dir/weston.log" 2>&1 &
weston=$!
until [ -S "$dir/wayland-test" ] && grep -q "launching '.*weston-desktop-shell'" "$dir/weston.log"; do
    kill -0 "$weston" 2>/dev/null || { echo "run-with-weston.sh: weston did not start" >&2; cat "$dir/weston.log" >&2; exit 1; }
    sleep 0.05
done
unset DISPLAY
WAYLAND_DISPLAY=wayland-test QT_QPA_PLATFORM=wayland "$@"
