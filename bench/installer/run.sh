#!/usr/bin/env bash
# Benchmark of readerinstaller (not a test). Prints:
#  - the size of readerinstaller.exe beyond its payload, stripped, for x86_64
#    and i686: the file size less the four embedded components;
#  - its run time under a warm Wine (wineserver kept running) against a
#    minimal program that only calls MessageBoxW (as the installer does): the installer on an
#    up-to-date machine (it shows one message box and ends) and a full
#    install into a fresh copy of the prefix (writes, registers, starts and
#    waits for the standalone reader). Median of RUNS runs; the up-to-date
#    runs and the message-box-only program's take turns.
# Usage: bench/installer/run.sh [build-dir]   (after scripts/build.sh)
set -euo pipefail
build=$(realpath "${1:-$(dirname "$0")/../../build}")
runs=${RUNS:-9}
work=$build/bench/installer
mkdir -p "$work"

echo "== size beyond the payload (stripped)"
for arch in x86_64 i686; do
  dir=$build/installer/$arch
  exe=$dir/readerinstaller.exe
  [ -f "$exe" ] || { echo "$arch: $exe not built"; continue; }
  tmp=$work/stripped-$arch.exe
  $arch-w64-mingw32-strip -o "$tmp" "$exe"
  total=$(stat -c %s "$tmp")
  payload=0
  while IFS='=' read -r _ file; do payload=$((payload + $(stat -c %s "$file"))); done < "$dir/payload.txt"
  text=$($arch-w64-mingw32-size -A "$tmp" | awk '$1 == ".text" {print $2}')
  awk -v a="$arch" -v t="$total" -v p="$payload" -v x="$text" 'BEGIN {
    printf "%-7s file %6d B, payload %6d B, beyond payload %6d B (%.1f KiB; limit 32 KiB), .text %6d B\n", a, t, p, t - p, (t - p) / 1024, x }'
done

echo "== run time under warm Wine (median of $runs)"
exe=$build/installer/x86_64/readerinstaller.exe
baseline=$work/msgbox.exe
x86_64-w64-mingw32-gcc-posix -Os -s -mwindows "$(dirname "$0")/msgbox.c" -o "$baseline"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset DISPLAY
template=$work/template
if [ ! -f "$template/system.reg" ]; then
  rm -rf "$template"
  WINEPREFIX=$template wineboot -i >/dev/null 2>&1
  WINEPREFIX=$template wineserver -w
fi

now() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {m=a[int((NR+1)/2)]; printf "%.3f", m/1e9}'; }

prefix=$work/warm
rm -rf "$prefix"; cp -a "$template" "$prefix"
export WINEPREFIX=$prefix
wineserver -p
wine "$baseline" >/dev/null 2>&1  # warm up
# An up-to-date machine (Version 5613, the files carried in the Windows
# folder, the reader installed): the installer compares them and shows M2 only.
wine reg add 'HKLM\Software\Classes\.qvx' /v Version /t REG_DWORD /d 5613 /f >/dev/null 2>&1
while IFS='=' read -r resource file; do
  case $resource in
    IEINST) name=tsplugin.ocx ;; NETSCAPE) name=nptsplug.dll ;; NSXPT) name=nptsplug.xpt ;; *) name=ktbreader.exe ;;
  esac
  cp "$file" "$prefix/drive_c/windows/$name"
done < "$(dirname "$exe")/payload.txt"
echo reader > "$prefix/drive_c/windows/tsplugin.exe"
# The two programs take turns, so that a change in the machine's load
# meanwhile falls on both alike.
for _ in $(seq "$runs"); do
  for program in "$baseline" "$exe"; do
    t0=$(now); wine "$program" >/dev/null 2>&1; t1=$(now)
    echo "$([ "$program" = "$exe" ] && echo installer || echo base) $((t1 - t0))"
  done
done > "$work/turns"
base=$(awk '$1 == "base" {print $2}' "$work/turns" | median)
uptodate=$(awk '$1 == "installer" {print $2}' "$work/turns" | median)
wineserver -k || true
wineserver -w || true

full=$(for i in $(seq "$runs"); do
  p=$work/full-$i; rm -rf "$p"; cp -a "$template" "$p"
  WINEPREFIX=$p wineserver -p
  WINEPREFIX=$p wine "$baseline" >/dev/null 2>&1
  t0=$(now); WINEPREFIX=$p wine "$exe" >/dev/null 2>&1; t1=$(now)
  echo $((t1 - t0))
  WINEPREFIX=$p wineserver -k || true; WINEPREFIX=$p wineserver -w || true
  rm -rf "$p"
done | median)
rm -rf "$prefix"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
echo "message-box-only program:        $base s"
echo "installer, up to date (M2 only): $uptodate s ($(ratio "$uptodate" "$base")x the message-box-only program; target 1.2x)"
echo "installer, full install:         $full s (the standalone reader is waited for, then the registration started before it)"
