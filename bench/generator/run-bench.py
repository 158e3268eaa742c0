#!/usr/bin/env python3
"""pagewright benchmark (headless, offscreen):

1. page assembly and atomic writing, in process (pagewright_bench_page);
2. start to chooser window shown, against a minimal Qt Widgets program, the
   programs taking turns in the same run so that machine load hits all alike;
   wall time and the CPU time the process used until then;
3. 1,000 pages through the command line against cp writing the same bytes.

usage: run-bench.py [build-dir] [start-runs] [pages]

BENCH_QPA=xcb measures on a display server instead of offscreen, e.g.
  BENCH_QPA=xcb xvfb-run -a dbus-run-session -- run-bench.py build 30 0
(its wall times include the server's work, so they vary far more).
"""
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../build"))
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 30
pages = int(sys.argv[3]) if len(sys.argv) > 3 else 1000
env = dict(os.environ, QT_QPA_PLATFORM=os.environ.get("BENCH_QPA", "offscreen"), QT_LOGGING_RULES="pagewright.start.debug=true")
pagewright = os.path.join(build, "bin/pagewright")
minimal = os.path.join(build, "bench/generator/pagewright_bench_minimal")
TARGET = 1.2


def time_to_window(command, marker):
    """(wall seconds, CPU seconds) from start until marker appears on stderr."""
    start = time.perf_counter()
    proc = subprocess.Popen(command, stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, env=env)
    wall = None
    for line in proc.stderr:
        if marker in line:
            wall = time.perf_counter() - start
            break
    proc.send_signal(signal.SIGSTOP)  # freeze the CPU count at the marker
    proc.kill()
    _, _, usage = os.wait4(proc.pid, 0)
    proc.stderr.close()
    if wall is None:
        raise RuntimeError(f"{command[0]} ended without showing its window")
    return wall, usage.ru_utime + usage.ru_stime


def start_figures():
    programs = [
        ("minimal Qt Widgets", [minimal], b"window shown"),
        ("minimal, one text line", [minimal, "--text"], b"window shown"),
        ("pagewright chooser", [pagewright], b"chooser shown"),
    ]
    for _, command, marker in programs:
        time_to_window(command, marker)  # warm the file cache
    samples = {name: [] for name, _, _ in programs}
    for _ in range(runs):
        for name, command, marker in programs:
            samples[name].append(time_to_window(command, marker))
    print(f"start to window shown, {runs} runs each, taking turns (median):")
    medians = {}
    for name, _, _ in programs:
        wall = statistics.median(s[0] for s in samples[name])
        cpu = statistics.median(s[1] for s in samples[name])
        medians[name] = (wall, cpu)
    base_wall, base_cpu = medians["minimal Qt Widgets"]
    for name, (wall, cpu) in medians.items():
        print(f"  {name:24s} wall {wall * 1000:7.1f} ms ({wall / base_wall:4.2f}x)   "
              f"CPU {cpu * 1000:7.1f} ms ({cpu / base_cpu:4.2f}x)")
    wall, cpu = medians["pagewright chooser"]
    verdict = "within" if wall / base_wall <= TARGET else "over"
    print(f"  pagewright / minimal: {wall / base_wall:.2f}x wall, {cpu / base_cpu:.2f}x CPU "
          f"({verdict} the {TARGET}x target on wall time)")


def batch_figures():
    with tempfile.TemporaryDirectory() as tmp:
        out_cli = os.path.join(tmp, "cli")
        out_cp = os.path.join(tmp, "cp")
        os.mkdir(out_cli)
        os.mkdir(out_cp)
        start = time.perf_counter()
        for i in range(pages):
            subprocess.run([pagewright, "--single-url", f"https://pay.example/buy?item={i}", "--email",
                            "sales@shop.example", "--folder", out_cli, "--name", f"page{i}"],
                           check=True, stderr=subprocess.DEVNULL, env=env)
        cli = time.perf_counter() - start
        # cp writes the same bytes: each page, already made, copied to its own file.
        start = time.perf_counter()
        for i in range(pages):
            subprocess.run(["cp", os.path.join(out_cli, f"page{i}.html"), os.path.join(out_cp, f"page{i}.html")],
                           check=True)
        cp = time.perf_counter() - start
        size = os.path.getsize(os.path.join(out_cli, "page0.html"))
    print(f"{pages} pages of about {size} bytes, one process per page:")
    print(f"  pagewright --single-url   {cli:7.2f} s   {cli / pages * 1000:6.2f} ms a page")
    print(f"  cp of the same bytes      {cp:7.2f} s   {cp / pages * 1000:6.2f} ms a page")
    print(f"  pagewright / cp: {cli / cp:.2f}x")


subprocess.run([os.path.join(build, "bench/generator/pagewright_bench_page")], check=True)
start_figures()
if pages > 0:
    batch_figures()
