#!/usr/bin/env python3
"""Runs the on-screen window tests many times at once beside a processor load
and counts the runs that fail.

    tests/common/onscreen-load.py [--build build] [--runs 500] [--jobs 8]
                                  [--busy 8] [--tests REGEX] [--keep-logs DIR]

Each run is the command and environment ctest gives the test (read from
`ctest --show-only=json-v1`), each on an X server of its own. --busy starts
that many processes that spin on the processor for the whole run, so that
the tests share their cores as they do on a loaded machine. --runs counts the
runs of every test matched by --tests (default: every tst_onscreen_ screen and
scale, and the Wayland ones where weston is installed). Exit status: 0 when
no run failed.
"""
import argparse
import json
import multiprocessing
import os
import re
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor


def spin():
    while True:
        pass


def tests_of(build, pattern):
    out = subprocess.run(["ctest", "--show-only=json-v1", "-R", pattern], cwd=build,
                         check=True, capture_output=True, text=True).stdout
    found = []
    for test in json.loads(out)["tests"]:
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        if props.get("DISABLED"):
            continue
        env = dict(os.environ)
        for item in props.get("ENVIRONMENT", []):
            key, _, value = item.partition("=")
            env[key] = value
        found.append((test["name"], test["command"], env, props.get("WORKING_DIRECTORY", build)))
    return found


def run_once(test, number, logs):
    name, command, env, cwd = test
    env = dict(env)
    # A home of its own for each run: runs of one test go at once.
    home = tempfile.mkdtemp(prefix=f"{name}-{number}-")
    for key in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"):
        env[key] = os.path.join(home, key.lower())
    env["HOME"] = home
    env["XDG_RUNTIME_DIR"] = os.path.join(home, "runtime")
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    started = time.monotonic()
    try:
        done = subprocess.run(command, cwd=cwd, env=env, capture_output=True, text=True, timeout=300)
        ok, output = done.returncode == 0, done.stdout + done.stderr
    except subprocess.TimeoutExpired as timeout:
        ok, output = False, f"timed out after 300 s\n{timeout.stdout or ''}{timeout.stderr or ''}"
    took = time.monotonic() - started
    subprocess.run(["rm", "-rf", home])
    if not ok and logs:
        with open(os.path.join(logs, f"{name}-{number}.log"), "w") as log:
            log.write(output)
    return name, ok, took, output


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--runs", type=int, default=500, help="runs of each test")
    parser.add_argument("--jobs", type=int, default=8, help="runs at once")
    parser.add_argument("--busy", type=int, default=8, help="processes spinning beside them")
    parser.add_argument("--tests", default=r"^tst_onscreen_")
    parser.add_argument("--keep-logs", help="folder for the output of failed runs")
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    tests = tests_of(build, args.tests)
    if not tests:
        sys.exit(f"onscreen-load: no test matches {args.tests!r} in {build}")
    if args.keep_logs:
        os.makedirs(args.keep_logs, exist_ok=True)

    busy = [multiprocessing.Process(target=spin, daemon=True) for _ in range(args.busy)]
    for process in busy:
        process.start()
    failures = {}
    times = {}
    try:
        with ThreadPoolExecutor(max_workers=args.jobs) as pool:
            work = [pool.submit(run_once, test, n, args.keep_logs) for n in range(args.runs) for test in tests]
            for future in work:
                name, ok, took, output = future.result()
                times.setdefault(name, []).append(took)
                if not ok:
                    failures.setdefault(name, []).append(output)
                    first = next((l for l in output.splitlines() if l.startswith("FAIL!")), "failed")
                    print(f"FAIL {name}: {first}", flush=True)
    finally:
        for process in busy:
            process.terminate()

    total = 0
    for name, _, _, _ in tests:
        failed = len(failures.get(name, []))
        total += failed
        runs = times.get(name, [])
        print(f"{name}: {failed} of {len(runs)} runs failed, longest {max(runs):.1f} s")
    print(f"onscreen-load: {total} failed of {len(tests) * args.runs} runs "
          f"({args.jobs} at once beside {args.busy} busy processes, {os.cpu_count()} cores)")
    sys.exit(1 if total else 0)


if __name__ == "__main__":
    main()
