#!/usr/bin/env python3
"""Printing benchmark: one A4 print of packview's Main Page into a PDF file.

Modes: "vector" (packview's route for a PDF file: the engine's vector PDF),
"raster300" (packview's route for a printer: the page rendered at 300 dpi),
and the references "screen" (96 dpi, blurred on paper) and "high"
(QPrinter::HighResolution, 1200 dpi). For each: time from the print call to
its end (median), peak resident memory of the main process and peak PSS of
the whole process tree while printing, the output's size and resolution.

Usage: print.py BUILD_DIR [--runs N] [--high-runs N]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from startup import engine_env, pss_kib, tree  # noqa: E402


def run(bench, folder, mode, out, env):
    proc = subprocess.Popen([bench, folder, mode, out], env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    lines = []
    printing = threading.Event()

    def reader():
        for line in proc.stdout:
            lines.append(line)
            if line.startswith("loaded"):
                printing.set()

    threading.Thread(target=reader, daemon=True).start()
    peak = 0
    deadline = time.monotonic() + 300
    while proc.poll() is None and time.monotonic() < deadline:
        if printing.is_set():
            peak = max(peak, pss_kib(tree(proc.pid)))
        time.sleep(0.02)
    if proc.poll() is None:
        proc.kill()
        raise RuntimeError(f"{mode}: no end within 300 s")
    proc.wait()
    result = next((l for l in lines if l.startswith("mode=")), None)
    if proc.returncode != 0 or result is None:
        raise RuntimeError(f"{mode} failed:\n" + "".join(lines))
    fields = dict(kv.split("=") for kv in result.split())
    loaded = next(l for l in lines if l.startswith("loaded"))
    before = int(loaded.split("=")[1])
    return int(fields["ms"]) / 1000.0, int(fields["peak_rss_kib"]), before, peak, int(fields["dpi"]), os.path.getsize(out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--high-runs", type=int, default=1)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    bench = os.path.join(build, "bench", "browser", "printbench")
    folder = os.path.join(build, "bin")
    with tempfile.TemporaryDirectory() as home:
        env = engine_env(home)
        print(f"{'mode':12}{'dpi':>6}{'print (median s)':>18}{'peak RSS main (MiB)':>21}"
              f"{'+ over loaded':>15}{'peak PSS tree (MiB)':>21}{'PDF (KiB)':>11}")
        rows = {}
        for mode in ("vector", "raster300", "screen", "high"):
            runs = args.high_runs if mode == "high" else args.runs
            results = [run(bench, folder, mode, os.path.join(home, f"{mode}.pdf"), env) for _ in range(runs)]
            secs = statistics.median(r[0] for r in results)
            rss = max(r[1] for r in results) / 1024
            extra = max(r[1] - r[2] for r in results) / 1024
            tree_peak = max(r[3] for r in results) / 1024
            rows[mode] = (secs, rss)
            dpi = "-" if mode == "vector" else str(results[0][4])
            print(f"{mode:12}{dpi:>6}{secs:18.3f}{rss:21.1f}{extra:15.1f}{tree_peak:21.1f}"
                  f"{results[0][5] / 1024:11.0f}")
    for mode in ("vector", "raster300"):
        print(f"{mode} against high: {rows[mode][0] / rows['high'][0]:.3f}x the time, "
              f"{rows[mode][1] / rows['high'][1]:.3f}x the peak memory")
    print(f"runs: {args.runs} each, high {args.high_runs}; {os.environ.get('QT_QPA_PLATFORM', 'offscreen')} platform")


if __name__ == "__main__":
    main()
