#!/usr/bin/env bash
# Screenshots of pagewright's chooser, its two page windows and the question
# Escape asks, at scale 1 and 2, into docs/ (pagewright-<window>-scale<N>.png).
# Runs the built program under Xvfb and drives it with xdotool.
# Usage: scripts/pagewright-window-shots.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
shot() {
  local scale=$1 home pid w s m c
  home=$(mktemp -d)
  export QT_SCALE_FACTOR=$scale HOME=$home XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$home/runtime
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  "$program" & pid=$!
  # Waits until a window whose title matches $1 (other than $2) is shown; prints its id.
  wait_window() {
    local id
    for _ in $(seq 1 200); do
      id=$(xdotool search --name "$1" 2>/dev/null | tail -1 || true)
      if [ -n "$id" ] && [ "$id" != "${2:-}" ] && xwininfo -id "$id" 2>/dev/null | grep -q IsViewable; then
        echo "$id"; return
      fi
      sleep 0.05
    done
    echo "no window $1" >&2; return 1
  }
  w=$(wait_window "Pagewright v2.0")
  import -window "$w" "$out/pagewright-frmMain-scale$scale.png"
  # The buttons' centres, from their twips in the form.
  xdotool mousemove --window "$w" $(( (6000 + 1087) / 15 * scale )) $(( (600 + 307) / 15 * scale )) click 1
  s=$(wait_window "Single URL Order Link" "$w")
  xdotool type --window "$s" "https://pay.example/buy?id=7"
  import -window "$s" "$out/pagewright-frmSL-scale$scale.png"
  xdotool key --window "$s" Escape
  m=$(wait_window "Close the window")
  import -window "$m" "$out/pagewright-ask-scale$scale.png"
  xdotool key --window "$m" y
  # The page window closed: the chooser takes clicks again.
  while xwininfo -id "$s" 2>/dev/null | grep -q IsViewable; do sleep 0.05; done
  xdotool mousemove --window "$w" $(( (6000 + 1087) / 15 * scale )) $(( (2400 + 307) / 15 * scale )) click 1
  c=$(wait_window "Html Code Order Link" "$w")
  import -window "$c" "$out/pagewright-frmML-scale$scale.png"
  kill "$pid"
  rm -rf "$home"
}
# Inside Xvfb: "--shot SCALE PROGRAM OUT".
if [ "${1:-}" = "--shot" ]; then
  program=$3 out=$4
  shot "$2"
  exit
fi
for scale in 1 2; do
  xvfb-run -a -s "-screen 0 1600x1200x24" "$0" --shot "$scale" "$(realpath "${1:-build}")/bin/pagewright" "$(realpath docs)"
done
