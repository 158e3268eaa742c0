#!/usr/bin/env python3
"""pagewright's command line against cp, in interleaved pairs, with no display:

1. one page by one `pagewright --single-url ...` process against one `cp` of
   a file of the page's size (goal: at most 3.0x; the page is flushed to disk,
   the copy is not, as in daily use); beside them the floor, a copy of that
   file by a program that links Qt Core and nothing else of Qt
   (pagewright_bench_core_floor);
2. 1,000 pages by one `pagewright --batch` into a fresh folder against one
   `cp -a` of that same output (goal: at most 1.15x).

With --against OTHER, another pagewright build (such as main's) is timed in
the same turns, so that the figures share the machine's load. Each turn runs
the programs in a new random order, so that whatever a run leaves behind for
the next (caches, the disk's queue) falls on each program alike. Each program
writes pages of its own names: every page it writes is a new one.

usage: cli-vs-cp.py [build-dir] [--runs N] [--against OTHER-pagewright]
"""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import tempfile
import time

parser = argparse.ArgumentParser()
parser.add_argument("build", nargs="?", default=os.path.join(os.path.dirname(__file__), "../../build"))
parser.add_argument("--runs", type=int, default=25)
parser.add_argument("--against")
args = parser.parse_args()
programs = {"pagewright": os.path.join(os.path.abspath(args.build), "bin/pagewright")}
floor = os.path.join(os.path.abspath(args.build), "bench/generator/pagewright_bench_core_floor")
if args.against:
    programs["other"] = os.path.abspath(args.against)
env = dict(os.environ)
for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
    env.pop(name, None)
work = tempfile.mkdtemp(prefix="pagewright-cli-bench-")


def timed(command):
    """(wall seconds, CPU seconds of the process)"""
    start = time.perf_counter()
    proc = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError(f"{command[0]} failed")
    return wall, usage.ru_utime + usage.ru_stime


def ms(values, i=0):
    return statistics.median(v[i] for v in values) * 1000


def report(samples, base):
    """Wall time is the goal's measure; CPU time, which the machine's load
    sways less, is shown beside it."""
    for name in samples:
        print(f"  {name:12s} wall {ms(samples[name]):7.1f} ms ({ms(samples[name]) / ms(samples[base]):.2f}x {base})"
              f"   CPU {ms(samples[name], 1):6.1f} ms ({ms(samples[name], 1) / ms(samples[base], 1):.2f}x)")


try:
    pages = os.path.join(work, "pages")
    os.mkdir(pages)
    single = lambda program, page: timed([program, "--single-url", "https://example.com/buy", "--email",
                                          "reseller@example.com", "--folder", pages, "--name", page])
    for name, program in programs.items():
        single(program, f"{name}-first")  # the site's files are in place before the pairs
    source = os.path.join(work, "copy-source.html")
    shutil.copyfile(os.path.join(pages, "pagewright-first.html"), source)
    commands = {name: (lambda i, name=name, program=program: single(program, f"{name}-{i}"))
                for name, program in programs.items()}
    commands["cp"] = lambda i: timed(["cp", source, os.path.join(work, f"c{i}.html")])
    commands["Qt Core floor"] = lambda i: timed([floor, source, os.path.join(work, f"f{i}.html")])
    one = {name: [] for name in commands}
    for i in range(args.runs):
        for name in random.sample(list(commands), len(commands)):
            one[name].append(commands[name](i))
    print(f"one page, {args.runs} interleaved runs in random order (median):")
    report(one, "cp")

    batch = os.path.join(work, "batch.csv")
    with open(batch, "w") as f:
        f.write("name,single-url,email\n")
        for i in range(1000):
            f.write(f"page{i},https://example.com/buy/{i},reseller{i}@example.com\n")
    reference = os.path.join(work, "reference")
    os.mkdir(reference)
    timed([programs["pagewright"], "--batch", batch, "--folder", reference])
    runs = max(5, args.runs // 3)
    many = {name: [] for name in [*programs, "cp -a"]}
    for i in range(runs):
        for name in random.sample(list(many), len(many)):
            folder = os.path.join(work, f"{name}-{i}")
            if name == "cp -a":
                many[name].append(timed(["cp", "-a", reference, folder]))
            else:
                os.mkdir(folder)
                many[name].append(timed([programs[name], "--batch", batch, "--folder", folder]))
            shutil.rmtree(folder)
    print(f"1,000 pages into a fresh folder, {runs} interleaved runs (median):")
    report(many, "cp -a")
finally:
    shutil.rmtree(work)
