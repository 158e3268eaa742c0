#!/usr/bin/env python3
"""pagewright benchmark (headless, offscreen):

1. page assembly and atomic writing, in process (pagewright_bench_page);
2. start to chooser window shown, against a minimal Qt Widgets program with
   one line of text (target: at most 1.15x) and one without, the programs
   taking turns in the same run so that machine load hits all alike;
   wall time and the CPU time the process used until then;
3. 1,000 pages by one `pagewright --batch` against one `cp` of the same
   1,000 files (goal: at most 1.15x), both into a folder that already holds the
   sales site, median of 5 runs taking turns; for comparison, the same files
   flushed to disk (cp, then `sync --data` of the copies), and 200 pages the
   old way, one pagewright process a page, against one cp process a file.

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
TARGET = 1.15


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
    # The chooser holds text, as every window of pagewright does: its
    # yardstick is the window with one line of text.
    wall, cpu = medians["pagewright chooser"]
    text_wall, text_cpu = medians["minimal, one text line"]
    verdict = "within" if wall / text_wall <= TARGET else "over"
    print(f"  pagewright / minimal with one text line: {wall / text_wall:.2f}x wall, {cpu / text_cpu:.2f}x CPU "
          f"({verdict} the {TARGET}x target on wall time)")


BATCH_GOAL = 1.15
BATCH_RUNS = 5


def batch_figures():
    site = os.path.join(build, "bin/sales-site")
    with tempfile.TemporaryDirectory() as tmp:
        csv = os.path.join(tmp, "pages.csv")
        with open(csv, "w", encoding="utf-8") as f:
            f.write("name,single-url,email\n")
            for i in range(pages):
                f.write(f"page{i},https://pay.example/buy?item={i},sales@shop.example\n")

        def folder(name, with_site):
            path = os.path.join(tmp, name)
            shutil.rmtree(path, ignore_errors=True)
            if with_site:
                shutil.copytree(site, path)
            else:
                os.mkdir(path)
            return path

        def timed(command):
            """(wall seconds, CPU seconds of the process)"""
            start = time.perf_counter()
            proc = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
            _, status, usage = os.wait4(proc.pid, 0)
            wall = time.perf_counter() - start
            proc.returncode = os.waitstatus_to_exitcode(status)
            if proc.returncode != 0:
                raise RuntimeError(f"{command[0]} failed ({proc.returncode})")
            return wall, usage.ru_utime + usage.ru_stime

        batch, copy, flushed = [], [], []
        for _ in range(BATCH_RUNS + 1):  # the first run warms the caches and is not counted
            out = folder("batch", True)
            batch.append(timed([pagewright, "--batch", csv, "--folder", out]))
            files = [os.path.join(out, f"page{i}.html") for i in range(pages)]
            copy.append(timed(["cp", "--"] + files + [folder("cp", True)]))
            target = folder("cp-flushed", True)
            wall, _ = timed(["cp", "--"] + files + [target])
            wall_sync, _ = timed(["sync", "--data"] + [os.path.join(target, f"page{i}.html") for i in range(pages)])
            flushed.append(wall + wall_sync)
        batch, copy, flushed = batch[1:], copy[1:], flushed[1:]
        size = os.path.getsize(files[0])
        median = lambda runs, i: statistics.median(r[i] for r in runs)  # noqa: E731
        bw, bc, cw, cc = median(batch, 0), median(batch, 1), median(copy, 0), median(copy, 1)
        print(f"{pages} pages of about {size} bytes, one process, median of {BATCH_RUNS} runs taking turns:")
        print(f"  pagewright --batch         wall {bw:7.3f} s ({bw / pages * 1000:6.3f} ms a page)   CPU {bc:6.3f} s")
        print(f"  cp of the same files       wall {cw:7.3f} s ({cw / pages * 1000:6.3f} ms a file)   CPU {cc:6.3f} s")
        print(f"  cp, then sync --data       wall {statistics.median(flushed):7.3f} s "
              f"(each file flushed to disk, as a single page is)")
        verdict = "within" if bw / cw <= BATCH_GOAL else "over"
        print(f"  pagewright --batch / cp: {bw / cw:.2f}x wall ({verdict} the {BATCH_GOAL}x goal), {bc / cc:.2f}x CPU; "
              f"wall runs: batch {', '.join(f'{t:.3f}' for t, _ in batch)}; cp {', '.join(f'{t:.3f}' for t, _ in copy)}")

        # The old way, for comparison: a process for each page and for each copy.
        single = min(pages, 200)
        out = folder("single", True)
        start = time.perf_counter()
        for i in range(single):
            subprocess.run([pagewright, "--single-url", f"https://pay.example/buy?item={i}", "--email",
                            "sales@shop.example", "--folder", out, "--name", f"page{i}"],
                           check=True, stderr=subprocess.DEVNULL, env=env)
        one_each = time.perf_counter() - start
        target = folder("cp-single", True)
        start = time.perf_counter()
        for i in range(single):
            subprocess.run(["cp", os.path.join(out, f"page{i}.html"), target], check=True)
        cp_each = time.perf_counter() - start
        print(f"{single} pages, one process a page: pagewright {one_each:.2f} s, cp {cp_each:.2f} s "
              f"({one_each / cp_each:.2f}x)")


subprocess.run([os.path.join(build, "bench/generator/pagewright_bench_page")], check=True)
start_figures()
if pages > 0:
    batch_figures()
