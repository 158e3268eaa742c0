#!/usr/bin/env python3
"""Start-up, memory and idle-CPU benchmark of packview against a bare web view.

Both programs load the Main Page through the same scheme with the same
environment. For each run: time from process start to the "loaded
pack:/d11314.dat" line of the packview.page logging category; peak memory of
the whole process tree (sum of PSS, sampled every 50 ms until loaded and
through a short settle); then, for the first few runs, CPU time of every thread of the process
tree over an idle window with the window open.

Usage: startup.py BUILD_DIR [--runs N] [--idle SECONDS] [--idle-runs N]
"""
import argparse
import os
import statistics
import subprocess
import tempfile
import threading
import time

def engine_env(home, logging_rules=None):
    """The environment packview's web engine runs in for a benchmark: a
    throw-away home, offscreen unless QT_QPA_PLATFORM says otherwise, no
    sandbox (it cannot run as root) and no GPU."""
    env = dict(os.environ)
    env.update({
        "QT_QPA_PLATFORM": env.get("QT_QPA_PLATFORM", "offscreen"),
        "QTWEBENGINE_DISABLE_SANDBOX": "1",
        "QTWEBENGINE_CHROMIUM_FLAGS": "--disable-gpu",
        "XDG_CONFIG_HOME": os.path.join(home, "config"),
        "XDG_CACHE_HOME": os.path.join(home, "cache"),
        "XDG_RUNTIME_DIR": home,
    })
    if logging_rules:
        env["QT_LOGGING_RULES"] = logging_rules
    return env


def write_settings(folder, splash):
    """packview's settings file in `folder`: past the first run, the splash on or off."""
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "Corvane eBook Package.ini"), "w") as f:
        f.write(f"[Settings]\nFirstRun=0\nSplashScreen={splash}\n")


def tree(pid):
    """pid and all its descendants."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(entry))
        except OSError:
            pass
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(children.get(p, []))
    return out


def pss_kib(pids):
    total = 0
    for p in pids:
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
                        break
        except OSError:
            pass
    return total


def cpu_ns(pids):
    """CPU time of every thread of each process, in nanoseconds (schedstat is
    exact where the clock-tick counts of /proc/<pid>/stat are 10 ms coarse)."""
    used = {}
    for p in pids:
        try:
            for task in os.listdir(f"/proc/{p}/task"):
                with open(f"/proc/{p}/task/{task}/schedstat") as f:
                    used[(p, task)] = int(f.read().split()[0])
        except OSError:
            pass
    return used


def run(command, env, idle):
    start = time.monotonic()
    proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    loaded = threading.Event()
    lines = []
    loaded_at = []

    # The time is taken as the line arrives: the sampling loop below wakes
    # only every 50 ms, which would round every start up to its grid.
    def reader():
        for line in proc.stderr:
            lines.append(line)
            if "loaded pack:/d11314.dat" in line and not loaded.is_set():
                loaded_at.append(time.monotonic())
                loaded.set()

    threading.Thread(target=reader, daemon=True).start()
    peak = 0
    elapsed = None
    settle_until = None
    deadline = start + 60
    while time.monotonic() < deadline:
        peak = max(peak, pss_kib(tree(proc.pid)))
        if elapsed is None and loaded.is_set():
            elapsed = loaded_at[0] - start
            settle_until = time.monotonic() + 2.0
        if settle_until and time.monotonic() >= settle_until:
            break
        if proc.poll() is not None:
            raise RuntimeError("program ended early:\n" + "".join(lines))
        time.sleep(0.05)
    if elapsed is None:
        proc.kill()
        raise RuntimeError("page never loaded:\n" + "".join(lines))
    cpu = None
    if idle:
        before = cpu_ns(tree(proc.pid))
        t0 = time.monotonic()
        time.sleep(idle)
        after = cpu_ns(tree(proc.pid))
        wall = time.monotonic() - t0
        used = sum(after[t] - before.get(t, 0) for t in after)
        cpu = 100.0 * used / 1e9 / wall
    proc.terminate()
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()
    return elapsed, peak, cpu


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--idle", type=float, default=20.0)
    parser.add_argument("--idle-runs", type=int, default=3)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    folder = os.path.join(build, "bin")
    programs = {
        "packview": [os.path.join(folder, "packview")],
        "bare view": [os.path.join(build, "bench", "browser", "bareview"), folder],
    }
    with tempfile.TemporaryDirectory() as home:
        env = engine_env(home, "packview.page.debug=true")
        # The splash is switched off: the start runs straight to the main window.
        write_settings(env["XDG_CONFIG_HOME"], 0)
        results = {name: {"start": [], "peak": [], "cpu": []} for name in programs}
        # Warm the file cache once, then interleave the runs.
        for command in programs.values():
            run(command, env, 0)
        for i in range(args.runs):
            for name, command in programs.items():
                idle = args.idle if i < args.idle_runs else 0
                elapsed, peak, cpu = run(command, env, idle)
                results[name]["start"].append(elapsed)
                results[name]["peak"].append(peak)
                if cpu is not None:
                    results[name]["cpu"].append(cpu)
    print(f"{'':12}{'start (median s)':>18}{'peak PSS tree (MiB)':>22}{f'idle CPU {args.idle:.0f} s (%)':>20}")
    print(f"{'':12}{'':>18}{'':>22}{f'(median of {args.idle_runs})':>20}")
    summary = {}
    for name, r in results.items():
        summary[name] = (statistics.median(r["start"]), max(r["peak"]) / 1024, statistics.median(r["cpu"]))
        print(f"{name:12}{summary[name][0]:18.3f}{summary[name][1]:22.1f}{summary[name][2]:20.2f}")
    p, b = summary["packview"], summary["bare view"]
    print(f"{'ratio':12}{p[0] / b[0]:18.2f}{p[1] / b[1]:22.2f}{(p[2] / b[2]) if b[2] else float('inf'):20.2f}")
    print(f"runs: {args.runs} each, interleaved, {os.environ.get('QT_QPA_PLATFORM', 'offscreen')} platform")
    # packview idles with its four timers running: the clock (wakes when its
    # minute changes), the banner rotation, the address refresh (wakes on an
    # address change) and the text-size alignment (once, at start).
    start_ratio = p[0] / b[0]
    idle_ratio = (p[2] / b[2]) if b[2] else float("inf")
    print(f"start: {start_ratio:.2f}x the bare view (target at most 1.05x: "
          f"{'met' if start_ratio <= 1.05 else 'NOT met'})")
    print(f"idle CPU, all four timers running: {idle_ratio:.2f}x the bare view "
          f"(target at most 1.10x: {'met' if idle_ratio <= 1.10 else 'NOT met'})")


if __name__ == "__main__":
    main()
