#!/usr/bin/env python3
"""pagewright benchmark: page assembly and writing, and start-up to the chooser
window against a minimal Qt Widgets program. Headless (offscreen).

usage: run-bench.py [build-dir] [start-runs]
"""
import os
import statistics
import subprocess
import sys
import time

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../build"))
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 20
env = dict(os.environ, QT_QPA_PLATFORM="offscreen", QT_LOGGING_RULES="pagewright.start.debug=true")


def time_to_window(program, marker):
    """Seconds from starting program until marker appears on its stderr."""
    start = time.perf_counter()
    proc = subprocess.Popen([program], stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, env=env)
    try:
        for line in proc.stderr:
            if marker in line:
                return time.perf_counter() - start
        raise RuntimeError(f"{program} ended without showing its window")
    finally:
        proc.kill()
        proc.wait()


def start_figures(name, program, marker):
    time_to_window(program, marker)  # warm the file cache
    samples = [time_to_window(program, marker) for _ in range(runs)]
    print(f"  {name:22s} median {statistics.median(samples) * 1000:7.1f} ms   "
          f"min {min(samples) * 1000:7.1f} ms   max {max(samples) * 1000:7.1f} ms")
    return statistics.median(samples)


subprocess.run([os.path.join(build, "bench/generator/pagewright_bench_page")], check=True)
print(f"start to window shown, {runs} runs each:")
minimal = start_figures("minimal Qt Widgets", os.path.join(build, "bench/generator/pagewright_bench_minimal"),
                        b"window shown")
pagewright = start_figures("pagewright chooser", os.path.join(build, "bin/pagewright"), b"chooser shown")
print(f"  pagewright takes {(pagewright - minimal) * 1000:+.1f} ms over the minimal program")
