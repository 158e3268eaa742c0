#!/usr/bin/env python3
"""Package search benchmark: packview's index against pdftotext and grep.

Makes a generated package of BOOKS eBooks of about PAGES pages each with the
build's own book tool (makebook), then:

- ROUNDS interleaved rounds of: pdftotext over every book (one process per
  book, as a shell loop would), the first index build of the folder
  (packindex build: the same index code packview runs in its background
  thread, with its books read by worker processes as packview's are) and,
  with --recoll, a desktop search tool's first index build (recollindex, its
  PDF filter runs pdftotext) of the same folder; the ratios are taken pair by
  pair, since the machine's load changes between rounds;
- the peak memory of the index build's process tree, the index's size;
- a query for the most common word and for each of QUERIES different words
  (one process, the index opened once, as in packview), median and spread;
- unless --no-scan, the scan a search without an index needs: pdftotext of
  every book piped to grep, for one word, and grep -l over the extracted
  texts for every query word, so both ways can be compared by the number of
  books found.

The machine's load average is printed with every figure. Books are kept in
WORK_DIR/books-BOOKS-PAGES between runs (--fresh makes them again).

Usage: search.py BUILD_DIR [--books N] [--pages N] [--queries N] [--work DIR] [--fresh] [--rounds N]
                 [--recoll] [--no-scan]

The goals' sets: search.py BUILD_DIR --books 200 --pages 40 --recoll
                 search.py BUILD_DIR --books 1000 --pages 40
"""
import argparse
import itertools
import json
import os
import random
import resource
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from startup import pss_kib, tree


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def tool_env(work):
    env = dict(os.environ)
    env.update({"QT_QPA_PLATFORM": "offscreen", "XDG_RUNTIME_DIR": work})
    return env


def vocabulary(seed=20):
    """20,000 made-up words of two to four syllables, in a fixed random order,
    drawn with Zipf-like weights so that some are common and most are rare."""
    rng = random.Random(seed)
    syllables = ["ba", "ce", "di", "fo", "gu", "ha", "je", "ki", "lo", "mu", "na", "pe", "ri", "so", "tu",
                 "va", "we", "xi", "yo", "za", "bra", "cle", "dri", "flo", "gru", "pla", "qua", "sto", "tri",
                 "wen", "mar", "tel", "vin", "dor", "sel"]
    words = set()
    while len(words) < 20000:
        words.add("".join(rng.choice(syllables) for _ in range(rng.randint(2, 4))))
    words = sorted(words)
    rng.shuffle(words)
    weights = [1.0 / (rank + 1) ** 1.05 for rank in range(len(words))]
    return words, weights


def book_text(number, words, weights, word_count):
    rng = random.Random(number)
    # The running sums once a book, not once a sentence (the same words: choices() makes them so).
    cumulative = list(itertools.accumulate(weights))
    lines = [f"# Generated Book {number}", ""]
    chapter = 0
    written = 0
    while written < word_count:
        chapter += 1
        lines += [f"## Chapter {chapter}", ""]
        for _ in range(6):
            sentences = []
            for _ in range(rng.randint(4, 8)):
                sentence = rng.choices(words, cum_weights=cumulative, k=rng.randint(6, 18))
                written += len(sentence)
                sentences.append(" ".join(sentence).capitalize() + ".")
            lines += [" ".join(sentences), ""]
            if written >= word_count:
                break
    return "\n".join(lines)


def pages_of(pdf):
    out = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, check=True).stdout
    return int(re.search(r"^Pages:\s+(\d+)", out, re.M).group(1))


def make_books(makebook, folder, count, pages, work):
    """count books of about `pages` pages in folder/ebooks; returns their page counts."""
    words, weights = vocabulary()
    sources = os.path.join(work, "sources")
    books = os.path.join(folder, "ebooks")
    os.makedirs(sources, exist_ok=True)
    os.makedirs(books, exist_ok=True)
    env = tool_env(work)
    # Words per book for the wanted page count, found on book 0.
    word_count = pages * 190
    for _ in range(4):
        src = os.path.join(sources, "probe.md")
        with open(src, "w") as f:
            f.write(book_text(0, words, weights, word_count))
        subprocess.run([makebook, src, os.path.join(work, "probe.pdf")], env=env, check=True,
                       stderr=subprocess.DEVNULL)
        got = pages_of(os.path.join(work, "probe.pdf"))
        if got == pages:
            break
        word_count = int(word_count * pages / got)
    pairs = []
    for number in range(count):
        src = os.path.join(sources, f"book{number:04d}.md")
        with open(src, "w") as f:
            f.write(book_text(number, words, weights, word_count))
        pairs.append((src, os.path.join(books, f"book{number:04d}.pdf")))
    # makebook takes many books per run; two runs at a time on two cores.
    batches = [pairs[i:i + 25] for i in range(0, len(pairs), 25)]
    running = []
    for batch in batches:
        args = ["nice", "-n", "10", makebook] + [p for pair in batch for p in pair]
        running.append(subprocess.Popen(args, env=env, stderr=subprocess.DEVNULL))
        if len(running) == 2:
            for process in running:
                if process.wait() != 0:
                    sys.exit("makebook failed")
            running = []
    for process in running:
        if process.wait() != 0:
            sys.exit("makebook failed")
    return [pages_of(pdf) for _, pdf in pairs]


def children_cpu():
    """Processor seconds of the children waited for so far (theirs and their own children's)."""
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def pdftotext_all(books, texts):
    """pdftotext over every book, one process a book; seconds. The texts are kept for grep."""
    shutil.rmtree(texts, ignore_errors=True)
    os.makedirs(texts)
    start = time.perf_counter()
    for book in books:
        subprocess.run(["pdftotext", book, os.path.join(texts, os.path.basename(book) + ".txt")], check=True)
    return time.perf_counter() - start


def packindex_build(packindex, folder, work, memory=False):
    """A first build of a fresh index: seconds, the tool's output line and,
    with `memory`, the peak PSS in KiB of the process and its workers
    (sampled, which costs some of the time measured)."""
    index = os.path.join(work, "index", "package-index.sqlite")
    shutil.rmtree(os.path.dirname(index), ignore_errors=True)
    start = time.perf_counter()
    process = subprocess.Popen([packindex, "build", folder, index], env=tool_env(work),
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    peak_kib = 0
    if memory:
        while process.poll() is None:
            peak_kib = max(peak_kib, pss_kib(tree(process.pid)))
            time.sleep(0.1)
    stdout, stderr = process.communicate()
    seconds = time.perf_counter() - start
    if process.returncode != 0:
        sys.exit(f"packindex build failed: {stderr}")
    return seconds, stdout.strip(), peak_kib


def recoll_build(folder, work):
    """A first build of recoll's index of the same books, in a configuration of its own."""
    conf = os.path.join(work, "recoll-conf")
    shutil.rmtree(conf, ignore_errors=True)
    os.makedirs(conf)
    with open(os.path.join(conf, "recoll.conf"), "w") as f:
        f.write(f"topdirs = {os.path.join(folder, 'ebooks')}\nloglevel = 1\n")
    start = time.perf_counter()
    subprocess.run(["recollindex", "-c", conf, "-z"], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, env=tool_env(work))
    return time.perf_counter() - start


def interleaved_builds(packindex, folder, books, work, rounds, recoll, report):
    """ROUNDS rounds of pdftotext, packindex build and (with recoll) recollindex, one after the other."""
    # Under load the clock favours whoever runs more processes at once (the
    # index's workers); the processor time of each, children included, does not.
    times = {"pdftotext_s": [], "packindex_s": [], "recoll_s": [],
             "pdftotext_cpu_s": [], "packindex_cpu_s": [], "recoll_cpu_s": []}

    def measured(name, run):
        cpu = children_cpu()
        result = run()
        times[name + "_cpu_s"].append(children_cpu() - cpu)
        return result

    for round_number in range(rounds):
        before = load()
        times["pdftotext_s"].append(measured("pdftotext", lambda: pdftotext_all(books, os.path.join(work, "texts"))))
        build_s, output, _ = measured("packindex", lambda: packindex_build(packindex, folder, work))
        times["packindex_s"].append(build_s)
        line = (f"round {round_number + 1}: pdftotext {times['pdftotext_s'][-1]:7.2f} s "
                f"({times['pdftotext_cpu_s'][-1]:.1f} s cpu), packindex {build_s:7.2f} s "
                f"({times['packindex_cpu_s'][-1]:.1f} s cpu) = {build_s / times['pdftotext_s'][-1]:.2f} x pdftotext")
        if recoll:
            times["recoll_s"].append(measured("recoll", lambda: recoll_build(folder, work)))
            line += (f", recollindex {times['recoll_s'][-1]:7.2f} s ({times['recoll_cpu_s'][-1]:.1f} s cpu) = "
                     f"{build_s / times['recoll_s'][-1]:.2f} x recollindex")
        print(f"{line} (load {before} -> {load()})", flush=True)
        report["index_output"] = output
    for name, values in times.items():
        if values:
            report[name] = [round(t, 2) for t in values]
    for name, reference in (("pdftotext", "pdftotext"), ("recollindex", "recoll")):
        for kind, suffix in (("", "_s"), ("_cpu", "_cpu_s")):
            if times[reference + suffix]:
                ratios = [p / r for p, r in zip(times["packindex" + suffix], times[reference + suffix])]
                report[f"build_vs_{name}{kind}_median"] = round(statistics.median(ratios), 3)
                report[f"build_vs_{name}{kind}_range"] = [round(min(ratios), 3), round(max(ratios), 3)]
                print(f"index build / {name + ':':13s} median {statistics.median(ratios):.2f} x "
                      f"(from {min(ratios):.2f} to {max(ratios):.2f}) over {rounds} interleaved rounds"
                      f"{', processor time' if kind else ', on the clock'}", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("--books", type=int, default=1000)
    parser.add_argument("--pages", type=int, default=40)
    parser.add_argument("--queries", type=int, default=100)
    parser.add_argument("--work", default=os.path.join(tempfile.gettempdir(), "corvane-search-bench"))
    parser.add_argument("--fresh", action="store_true")
    parser.add_argument("--recoll", action="store_true", help="compare the index build with recollindex too")
    parser.add_argument("--rounds", type=int, default=3, help="interleaved rounds of the index builds")
    parser.add_argument("--memory", action="store_true", help="one more build, its peak memory sampled")
    parser.add_argument("--no-scan", action="store_true", help="leave out the scan without an index")
    options = parser.parse_args()
    makebook = os.path.join(options.build, "browser", "makebook")
    packindex = os.path.join(options.build, "browser", "packindex")
    for program in (makebook, packindex):
        if not os.access(program, os.X_OK):
            sys.exit(f"{program} is missing: build the targets makebook and packindex")
    for program in ("pdftotext", "pdfinfo", "grep") + (("recollindex",) if options.recoll else ()):
        if not shutil.which(program):
            sys.exit(f"{program} is missing (poppler-utils, recoll)")

    work = os.path.abspath(options.work)
    os.makedirs(work, exist_ok=True)
    folder = os.path.join(work, f"books-{options.books}-{options.pages}")
    report = {"books": options.books, "pages_asked": options.pages}
    if options.fresh or not os.path.isdir(os.path.join(folder, "ebooks")):
        shutil.rmtree(folder, ignore_errors=True)
        print(f"making {options.books} books of about {options.pages} pages with makebook (load {load()})...",
              flush=True)
        start = time.perf_counter()
        page_counts = make_books(makebook, folder, options.books, options.pages, work)
        print(f"  made in {time.perf_counter() - start:.0f} s", flush=True)
    else:
        page_counts = [pages_of(os.path.join(folder, "ebooks", name))
                       for name in sorted(os.listdir(os.path.join(folder, "ebooks")))]
    books = sorted(os.path.join(folder, "ebooks", name) for name in os.listdir(os.path.join(folder, "ebooks")))
    report["pages"] = {"total": sum(page_counts), "min": min(page_counts), "max": max(page_counts),
                       "mean": round(statistics.mean(page_counts), 1)}
    size = sum(os.path.getsize(book) for book in books)
    print(f"package: {len(books)} books, {sum(page_counts)} pages ({min(page_counts)}-{max(page_counts)} a book), "
          f"{size / 1e6:.1f} MB of PDF", flush=True)

    # 1. The first index build against pdftotext (and recollindex), interleaved.
    interleaved_builds(packindex, folder, books, work, options.rounds, options.recoll, report)
    index = os.path.join(work, "index", "package-index.sqlite")
    size_bytes = sum(os.path.getsize(os.path.join(os.path.dirname(index), name))
                     for name in os.listdir(os.path.dirname(index)))
    report["index_size_mb"] = round(size_bytes / 1e6, 1)
    print(f"index, size on disk:          {size_bytes / 1e6:8.1f} MB ({size_bytes / size:.2f} x the PDFs)", flush=True)
    if options.memory:
        # 2. Its peak memory: the books are read in worker processes, so it
        # is that of the whole process tree (PSS: shared libraries once).
        _, _, peak_kib = packindex_build(packindex, folder, work, memory=True)
        report["index_peak_pss_mb"] = round(peak_kib / 1024, 1)
        print(f"index, peak memory of build:  {peak_kib / 1024:8.1f} MB (PSS of the process and its workers)",
              flush=True)

    # 3. Queries: the most common word, then different words from common to rare.
    words, _ = vocabulary()
    common = subprocess.run([packindex, "query", index] + [words[0]] * 21, env=tool_env(work), capture_output=True,
                            text=True, check=True)
    common_ms = statistics.median(float(line.split(" ")[0]) for line in common.stdout.splitlines()[1:])
    common_cpu_ms = statistics.median(float(line.split(" ")[1]) for line in common.stdout.splitlines()[1:])
    first_ms = float(common.stdout.splitlines()[0].split(" ")[0])
    report["query_most_common_ms"] = round(common_ms, 3)
    report["query_most_common_first_ms"] = round(first_ms, 3)
    report["query_most_common_cpu_ms"] = round(common_cpu_ms, 3)
    print(f"query, most common word:      {common_ms:8.3f} ms  ({common_cpu_ms:.3f} ms of processor; median of "
          f"{len(common.stdout.splitlines()) - 1} after the first; \"{words[0]}\", {common.stdout.split()[2]} pages; "
          f"load {load()}); the first, with the index just opened: {first_ms:.3f} ms", flush=True)
    step = max(1, 15000 // options.queries)
    query_words = [words[5 + i * step] for i in range(options.queries)]
    before = load()
    result = subprocess.run([packindex, "query", index] + query_words, env=tool_env(work), capture_output=True,
                            text=True, check=True)
    times = []
    cpu_times = []
    found = {}
    for line in result.stdout.splitlines():
        ms, cpu_ms, total, word = line.split(" ", 3)
        times.append(float(ms))
        cpu_times.append(float(cpu_ms))
        found[word] = int(total)
    median_ms = statistics.median(times)
    report.update({"query_median_ms": round(median_ms, 3), "query_p90_ms": round(sorted(times)[int(len(times) * 0.9)], 3),
                   "query_max_ms": round(max(times), 3), "query_median_cpu_ms": round(statistics.median(cpu_times), 3),
                   "query_words": len(times)})
    print(f"query, median of {len(times)} words:   {median_ms:8.3f} ms  ({statistics.median(cpu_times):.3f} ms of "
          f"processor; 90th percentile {report['query_p90_ms']:.3f} ms, slowest {max(times):.3f} ms; "
          f"load {before} -> {load()})", flush=True)

    if not options.no_scan:
        # 4. The scan without an index: pdftotext | grep for one word, every book.
        word = query_words[len(query_words) // 2]
        before = load()
        start = time.perf_counter()
        hits = 0
        for book in books:
            text = subprocess.run(["pdftotext", book, "-"], capture_output=True, check=True).stdout
            grep = subprocess.run(["grep", "-q", "-w", "-i", word], input=text)
            hits += grep.returncode == 0
        scan_s = time.perf_counter() - start
        report.update({"scan_s": round(scan_s, 2), "query_vs_scan": median_ms / 1000 / scan_s})
        print(f"scan, pdftotext | grep:       {scan_s:8.2f} s   for \"{word}\": {hits} books "
              f"(load {before} -> {load()})", flush=True)
        print(f"query median / scan:          {median_ms / 1000 / scan_s:.6f}", flush=True)
        # The same words by grep -l over the extracted texts, for comparison.
        start = time.perf_counter()
        agree = 0
        for query in query_words:
            listed = subprocess.run(["grep", "-l", "-w", "-i", query, "-r", os.path.join(work, "texts")], capture_output=True, text=True)
            agree += (len(listed.stdout.splitlines()) > 0) == (found[query] > 0)
        report["grep_texts_s"] = round(time.perf_counter() - start, 2)
        report["found_both_ways"] = f"{agree} of {len(query_words)}"
        print(f"grep -l over the texts, {len(query_words)} words: {report['grep_texts_s']:.2f} s; found or not found "
              f"alike for {agree} of {len(query_words)} words", flush=True)
    with open(os.path.join(work, "report.json"), "w") as f:
        json.dump(report, f, indent=2)
    print(json.dumps(report, indent=2))


if __name__ == "__main__":
    main()
