#!/usr/bin/env python3
"""Where packview's start goes: the packview.startup marks of RUNS starts.

Each run starts the built packview as startup.py does (offscreen, splash off,
a throw-away home) with the packview.startup category on, and reads the marks
it prints on the way from main() to the Main Page loaded. Prints, for each
mark, the median time since main() began and the median step from the mark
before, then the five longest steps.

Usage: startprofile.py BUILD_DIR [--runs N] [--bare]
"""
import argparse
import os
import re
import statistics
import subprocess
import tempfile

from startup import engine_env, write_settings

MARK = re.compile(r"mark\s+([0-9.]+) ms \(\+\s*([0-9.]+)\) (.*)$")


def one_run(program, env):
    command = [program] if "bareview" not in program else [program, os.path.join(os.path.dirname(program), "..", "..", "bin")]
    proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    marks = []
    try:
        for line in proc.stderr:
            m = MARK.search(line.rstrip("\n"))
            if m:
                marks.append((m.group(3), float(m.group(1)), float(m.group(2))))
                if m.group(3) == "page loaded":
                    break
    finally:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
    if not marks or marks[-1][0] != "page loaded":
        raise RuntimeError("no page loaded mark: %s" % marks)
    return marks


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--bare", action="store_true", help="profile the bare view instead")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    program = (os.path.join(build, "bench", "browser", "bareview") if args.bare
               else os.path.join(build, "bin", "packview"))
    with tempfile.TemporaryDirectory() as home:
        env = engine_env(home, "packview.startup.debug=true")
        write_settings(env["XDG_CONFIG_HOME"], 0)
        one_run(program, env)  # warm the file cache
        runs = [one_run(program, env) for _ in range(args.runs)]
    names = [name for name, _, _ in runs[0]]
    print(f"{'mark':34}{'at (median ms)':>16}{'step (median ms)':>18}")
    steps = []
    for i, name in enumerate(names):
        at = statistics.median(r[i][1] for r in runs if len(r) > i and r[i][0] == name)
        step = statistics.median(r[i][2] for r in runs if len(r) > i and r[i][0] == name)
        steps.append((step, name))
        print(f"{name:34}{at:16.1f}{step:18.1f}")
    print(f"runs: {args.runs}; load average {open('/proc/loadavg').read().split()[0]}")
    print("five longest steps (up to the mark named):")
    for step, name in sorted(steps, reverse=True)[:5]:
        print(f"  {step:8.1f} ms  {name}")


if __name__ == "__main__":
    main()
