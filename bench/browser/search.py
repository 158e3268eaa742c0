#!/usr/bin/env python3
"""Package search benchmark: packview's index against pdftotext and grep.

Makes a generated package of BOOKS eBooks of about PAGES pages each with the
build's own book tool (makebook), then, in the same run and one after the
other:

- pdftotext over every book (one process per book, as a shell loop would),
  the reference for the first index build;
- the first index build of the folder (packindex build: the same index code
  packview runs in its background thread, with its books read by worker
  processes as packview's are), with the peak memory of its process tree;
- the index's size on disk;
- a query for each of QUERIES different words (one process, the index opened
  once), median and spread;
- the scan a search without an index needs: pdftotext of every book piped to
  grep, for one word, and grep -l over the extracted texts for every query
  word, so both ways can be compared by the number of books found;
- with --recoll, the first index build against a desktop search tool's
  (recollindex, its PDF filter runs pdftotext) on the same folder, ROUNDS
  times each, interleaved, and a query for the set's most common word.

The machine's load average is printed with every figure. Books are cached in
WORK_DIR/books-BOOKS-PAGES between runs (--fresh makes them again).

Usage: search.py BUILD_DIR [--books N] [--pages N] [--queries N] [--work DIR] [--fresh] [--recoll [--rounds N]]

The goals' set: search.py BUILD_DIR --books 200 --pages 40 --recoll
"""
import argparse
import json
import os
import random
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
    lines = [f"# Generated Book {number}", ""]
    chapter = 0
    written = 0
    while written < word_count:
        chapter += 1
        lines += [f"## Chapter {chapter}", ""]
        for _ in range(6):
            sentences = []
            for _ in range(rng.randint(4, 8)):
                sentence = rng.choices(words, weights, k=rng.randint(6, 18))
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


def packindex_build(packindex, folder, work):
    """A first build of a fresh index: seconds and the tool's output line."""
    index = os.path.join(work, "index", "package-index.sqlite")
    shutil.rmtree(os.path.dirname(index), ignore_errors=True)
    start = time.perf_counter()
    result = subprocess.run([packindex, "build", folder, index], env=tool_env(work), capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"packindex build failed: {result.stderr}")
    return time.perf_counter() - start, result.stdout.strip()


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


def compare_with_recoll(packindex, folder, work, rounds, report):
    packview_s, recoll_s = [], []
    for round_number in range(rounds):
        before = load()
        recoll_s.append(recoll_build(folder, work))
        packview_s.append(packindex_build(packindex, folder, work)[0])
        print(f"round {round_number + 1}: recollindex {recoll_s[-1]:7.2f} s, packindex {packview_s[-1]:7.2f} s "
              f"= {packview_s[-1] / recoll_s[-1]:.2f} x (load {before} -> {load()})", flush=True)
    ratios = [p / r for p, r in zip(packview_s, recoll_s)]
    report.update({"recoll_s": [round(t, 2) for t in recoll_s], "packindex_s": [round(t, 2) for t in packview_s],
                   "build_vs_recoll_median": round(statistics.median(ratios), 3)})
    print(f"index build / recollindex:    median {statistics.median(ratios):.2f} x over {rounds} interleaved rounds",
          flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("--books", type=int, default=1000)
    parser.add_argument("--pages", type=int, default=40)
    parser.add_argument("--queries", type=int, default=100)
    parser.add_argument("--work", default=os.path.join(tempfile.gettempdir(), "corvane-search-bench"))
    parser.add_argument("--fresh", action="store_true")
    parser.add_argument("--recoll", action="store_true", help="compare the index build with recollindex")
    parser.add_argument("--rounds", type=int, default=3)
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

    # 1. pdftotext over every book, texts kept for the grep comparison.
    texts = os.path.join(work, "texts")
    shutil.rmtree(texts, ignore_errors=True)
    os.makedirs(texts)
    before = load()
    start = time.perf_counter()
    for book in books:
        subprocess.run(["pdftotext", book, os.path.join(texts, os.path.basename(book) + ".txt")], check=True)
    pdftotext_s = time.perf_counter() - start
    report["pdftotext_s"] = round(pdftotext_s, 2)
    print(f"pdftotext, every book:        {pdftotext_s:8.2f} s   (load {before} -> {load()})", flush=True)

    # 2. The first index build, its peak memory and size.
    index = os.path.join(work, "index", "package-index.sqlite")
    shutil.rmtree(os.path.dirname(index), ignore_errors=True)
    before = load()
    # The build reads the books in worker processes: its memory is that of
    # the whole process tree (PSS, so shared libraries count once), sampled.
    start = time.perf_counter()
    process = subprocess.Popen([packindex, "build", folder, index], env=tool_env(work),
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    peak_kb = 0
    while process.poll() is None:
        peak_kb = max(peak_kb, pss_kib(tree(process.pid)))
        time.sleep(0.1)
    build_s = time.perf_counter() - start
    stdout, stderr = process.communicate()
    result = subprocess.CompletedProcess(process.args, process.returncode, stdout, stderr)
    if result.returncode != 0:
        sys.exit(f"packindex build failed: {result.stderr}")
    size_bytes = sum(os.path.getsize(os.path.join(os.path.dirname(index), name))
                     for name in os.listdir(os.path.dirname(index)))
    report.update({"index_build_s": round(build_s, 2), "build_vs_pdftotext": round(build_s / pdftotext_s, 3),
                   "index_peak_rss_mb": round(peak_kb / 1024, 1), "index_size_mb": round(size_bytes / 1e6, 1),
                   "index_output": result.stdout.strip()})
    print(f"index, first build:           {build_s:8.2f} s   = {build_s / pdftotext_s:.2f} x pdftotext "
          f"(load {before} -> {load()})", flush=True)
    print(f"index, peak memory of build:  {peak_kb / 1024:8.1f} MB (PSS of the process and its workers)", flush=True)
    print(f"index, size on disk:          {size_bytes / 1e6:8.1f} MB ({size_bytes / size:.2f} x the PDFs)", flush=True)

    # 3. Queries: the most common word, then different words from common to rare.
    words, _ = vocabulary()
    common = subprocess.run([packindex, "query", index] + [words[0]] * 5, env=tool_env(work), capture_output=True,
                            text=True, check=True)
    common_ms = statistics.median(float(line.split(" ", 1)[0]) for line in common.stdout.splitlines())
    report["query_most_common_ms"] = round(common_ms, 3)
    print(f"query, most common word:      {common_ms:8.3f} ms  (median of 5; \"{words[0]}\", "
          f"{common.stdout.split()[1]} pages)", flush=True)
    step = max(1, 15000 // options.queries)
    query_words = [words[5 + i * step] for i in range(options.queries)]
    before = load()
    result = subprocess.run([packindex, "query", index] + query_words, env=tool_env(work), capture_output=True,
                            text=True, check=True)
    times = []
    found = {}
    for line in result.stdout.splitlines():
        ms, total, word = line.split(" ", 2)
        times.append(float(ms))
        found[word] = int(total)
    median_ms = statistics.median(times)
    report.update({"query_median_ms": round(median_ms, 3), "query_p90_ms": round(sorted(times)[int(len(times) * 0.9)], 3),
                   "query_max_ms": round(max(times), 3), "query_words": len(times)})
    print(f"query, median of {len(times)} words:   {median_ms:8.3f} ms  (90th percentile "
          f"{report['query_p90_ms']:.3f} ms, slowest {max(times):.3f} ms; load {before} -> {load()})", flush=True)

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
        listed = subprocess.run(["grep", "-l", "-w", "-i", query, "-r", texts], capture_output=True, text=True)
        agree += (len(listed.stdout.splitlines()) > 0) == (found[query] > 0)
    report["grep_texts_s"] = round(time.perf_counter() - start, 2)
    report["found_both_ways"] = f"{agree} of {len(query_words)}"
    print(f"grep -l over the texts, {len(query_words)} words: {report['grep_texts_s']:.2f} s; found or not found "
          f"alike for {agree} of {len(query_words)} words", flush=True)
    if options.recoll:
        compare_with_recoll(packindex, folder, work, options.rounds, report)
    with open(os.path.join(work, "report.json"), "w") as f:
        json.dump(report, f, indent=2)
    print(json.dumps(report, indent=2))


if __name__ == "__main__":
    main()
