# Sourced by run-with-openbox.sh and run-with-weston.sh: a fresh Xvfb screen
# and an orderly end of the servers started, in the folder $dir.
#
# start_xvfb SIZE: starts Xvfb with one screen of SIZE (WIDTHxHEIGHT) and
# sets $xvfb to its process and $xvfb_display to its display (":N"). The
# server picks a free display number itself (-displayfd), so any number of
# these run at once. -noreset: an X server resets when its last client
# leaves, and refuses connections meanwhile; a first check may connect and
# leave before the next client has connected on a busy machine.
start_xvfb() {
    Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 "$1x24" 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
    xvfb=$!
    # The server writes its number once it listens.
    until grep -q '^[0-9]' "$dir/display" 2>/dev/null; do
        kill -0 "$xvfb" 2>/dev/null || { echo "$0: Xvfb did not start" >&2; cat "$dir/xvfb.log" >&2; exit 1; }
        sleep 0.05
    done
    xvfb_display=:$(head -n1 "$dir/display")
}

# end_server PID: ends a server; one that has not ended a few seconds after
# being asked is killed.
end_server() {
    kill "$1" 2>/dev/null || return 0
    for _ in $(seq 100); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.05
    done
    kill -KILL "$1" 2>/dev/null
    wait "$1" 2>/dev/null
}
