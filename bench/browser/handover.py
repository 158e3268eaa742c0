#!/usr/bin/env python3
"""Hand-over benchmark: from the splash's hand-over to the Main Page loaded in
the main window, against a cold start to loaded, measured in the same run.

Three programs, runs interleaved, same environment:
- bare view: the bare web view of startup.py, process start to its "loaded
  pack:/d11314.dat" line (the cold start the target is set against);
- packview, splash off: process start to the main window's Main Page loaded;
- packview, splash on: the "packview.startup: hand-over" line to the main
  window shown with its Main Page loaded. The web engine warms up while the
  countdown runs and the main window keeps the page it loaded, so the page
  may be loaded before the hand-over; the end is then the window shown.

Times are the arrival of the log lines (stderr, unbuffered) at this script.

Usage: handover.py BUILD_DIR [--runs N] [--target RATIO]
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
from startup import engine_env, write_settings  # noqa: E402

MAIN_PAGE = "loaded pack:/d11314.dat"
HAND_OVER = "packview.startup: hand-over"
SHOWN = "main window shown"


def run(command, env, after=None, timeout=60):
    """Seconds from process start to the first Main Page line; or from the
    line `after` to the later of the main window shown after it and the Main
    Page loaded at any time."""
    start = time.monotonic()
    proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    marks = {}
    lines = []
    done = threading.Event()

    def reader():
        for line in proc.stderr:
            now = time.monotonic()
            lines.append(line)
            if after and after in line and "after" not in marks:
                marks["after"] = now
            if MAIN_PAGE in line and "loaded" not in marks:
                marks["loaded"] = now
            if after and SHOWN in line and "after" in marks:
                marks["shown"] = now
            if "loaded" in marks and (not after or "shown" in marks):
                done.set()
                return

    threading.Thread(target=reader, daemon=True).start()
    finished = done.wait(timeout)
    proc.terminate()
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()
    if not finished:
        raise RuntimeError("Main Page never loaded:\n" + "".join(lines))
    if after:
        return max(marks["loaded"], marks["shown"]) - marks["after"]
    return marks["loaded"] - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--target", type=float, default=0.35)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    folder = os.path.join(build, "bin")
    packview = [os.path.join(folder, "packview")]
    bare = [os.path.join(build, "bench", "browser", "bareview"), folder]
    with tempfile.TemporaryDirectory() as home:
        base = engine_env(home, "packview.page.debug=true;packview.startup.debug=true")
        envs = {}
        for name, splash in (("off", 0), ("on", 1)):
            config = os.path.join(home, "config-" + name)
            write_settings(config, splash)
            envs[name] = dict(base, XDG_CONFIG_HOME=config)
        cases = {
            "bare view, cold start": lambda: run(bare, envs["off"]),
            "packview, splash off": lambda: run(packview, envs["off"]),
            "packview, hand-over": lambda: run(packview, envs["on"], after=HAND_OVER),
        }
        for case in cases.values():  # warm the file cache once
            case()
        results = {name: [] for name in cases}
        for _ in range(args.runs):
            for name, case in cases.items():
                results[name].append(case())
    medians = {name: statistics.median(times) for name, times in results.items()}
    print(f"{'':24}{'median s':>10}{'min s':>8}{'max s':>8}")
    for name, times in results.items():
        print(f"{name:24}{medians[name]:10.3f}{min(times):8.3f}{max(times):8.3f}")
    ratio = medians["packview, hand-over"] / medians["bare view, cold start"]
    print(f"hand-over / bare cold start: {ratio:.2f} (target at most {args.target})")
    print(f"hand-over / packview cold start: "
          f"{medians['packview, hand-over'] / medians['packview, splash off']:.2f}")
    print(f"runs: {args.runs} each, interleaved, {base['QT_QPA_PLATFORM']} platform")
    return 0 if ratio <= args.target else 1


if __name__ == "__main__":
    raise SystemExit(main())
