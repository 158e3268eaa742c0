#pragma once

#include "PackageFiles.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// The text of many books read by worker processes, several at a time. Qt PDF
// reads one page at a time in a process (its PDF library is not thread-safe
// and sits behind one lock), so only processes use more than one core; and a
// book that crashes the PDF library takes a worker with it, not the program.
namespace TextWorkers {

// The program a worker runs: a program of the package started with an
// argument that makes it serve() (packview --extract-text).
struct Program {
    QString path;
    QStringList arguments;
    int count = 0; // workers at a time; none: read in the calling process

    bool usable() const { return !path.isEmpty() && count > 0; }
};

// The worker's side: reads the request from standard input (the page limit,
// then the absolute paths) and writes each book's text to standard output
// as it is read. Returns the exit code.
int serve();

// Reads `books` (absolute paths) with `program`'s workers. `done` receives
// each book's index in `books` and its text, in the order of `books`, and
// returns false to stop. A book whose worker ended while reading it comes back
// unreadable; the rest of that worker's books go to a new worker. Returns
// the indexes not read: all of them when no worker could be started, the
// rest when `done` stopped or `cancel` was set.
QList<int> read(const Program &program, const QStringList &books, int maxPages,
                const std::function<bool(int, const PackageFiles::Extracted &)> &done,
                const std::atomic_bool *cancel = nullptr);

} // namespace TextWorkers
