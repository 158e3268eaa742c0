#!/usr/bin/env bash
# Draws the small pictures of packview's system-information and update windows
# (browser/resources/info) with ImageMagick. Overwrites them in place.
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/resources/info"
mkdir -p "$out"
cd "$out"

# Update window: idle/checking (globe on a network cable), update (green
# arrow), no update (no-entry sign), error (red cross).
convert -size 31x34 xc:none \
  -stroke '#5A5A5A' -strokewidth 2 -fill none -draw 'line 15,26 15,31 line 4,31 27,31' \
  -stroke '#1D4F9C' -strokewidth 1 -fill '#3C83D9' -draw 'circle 15,13 15,1' \
  -stroke '#D8E8FA' -fill none -draw 'ellipse 15,13 5,12 0,360 line 3,13 27,13 line 5,7 25,7 line 5,19 25,19' \
  -stroke '#1D4F9C' -draw 'line 15,1 15,25' \
  -stroke none -fill '#5A5A5A' -draw 'rectangle 1,29 5,33 rectangle 25,29 29,33' \
  -strip PNG32:update-idle.png
convert -size 30x35 xc:none -stroke '#1E6B1E' -strokewidth 1 -fill '#35B335' \
  -draw 'polygon 9,1 21,1 21,17 29,17 15,34 1,17 9,17' \
  -stroke '#9BE09B' -draw 'line 11,3 11,18' -strip PNG32:update-new.png
convert -size 33x33 xc:none -stroke '#B00000' -strokewidth 4 -fill white -draw 'circle 16,16 16,2' \
  -strokewidth 4 -draw 'line 7,7 25,25' -strip PNG32:update-none.png
convert -size 29x29 xc:none -stroke '#8E0000' -strokewidth 1 -fill '#E02020' \
  -draw 'polygon 1,6 6,1 14,9 22,1 27,6 19,14 27,22 22,27 14,19 6,27 1,22 9,14' -strip PNG32:update-error.png

# System information: the operating system (a monitor) and the browser (a globe
# behind a window frame).
convert -size 37x33 xc:none -stroke '#404040' -strokewidth 1 -fill '#D0D0D0' -draw 'roundrectangle 1,1 35,25 2,2' \
  -fill '#2F6FC8' -draw 'rectangle 4,4 32,22' -fill '#8FB8EC' -stroke none -draw 'rectangle 6,6 18,12' \
  -stroke '#404040' -fill '#A0A0A0' -draw 'rectangle 15,26 21,28 rectangle 9,29 27,31' -strip PNG32:sysinfo-os.png
convert -size 32x32 xc:none -stroke '#404040' -strokewidth 1 -fill white -draw 'rectangle 1,3 30,29' \
  -fill '#3C6FB8' -draw 'rectangle 1,3 30,8' -stroke '#1D4F9C' -fill '#6FA8E8' -draw 'circle 16,19 16,11' \
  -stroke '#E8F2FC' -fill none -draw 'ellipse 16,19 3,8 0,360 line 8,19 24,19' -strip PNG32:sysinfo-browser.png
