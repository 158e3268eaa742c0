#pragma once

#include "PackageFiles.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// The text of many books read by worker processes, several at a time: a
// book that crashes or hangs the PDF library takes a worker with it, not the
// program, and each worker has a core of its own.
namespace TextWorkers {

// The argument that makes packview a worker: it serve()s and ends.
inline constexpr char workerSwitch[] = "--extract-text";

// The program a worker runs: a program of the package started with an
// argument that makes it serve() (packview --extract-text).
struct Program {
    QString path;
    QStringList arguments;
    int count = 0; // workers at a time; none: read in the calling process
    // How long a worker may take over one book before it is ended: the
    // base, and as much again for each MiB of the book.
    int timeLimit = 60000; // ms
    int timeLimitPerMiB = 30000; // ms

    bool usable() const { return !path.isEmpty() && count > 0; }
    int timeLimitFor(qint64 bytes) const;
};

// The worker's side: reads the request from standard input (the page limit,
// then the absolute paths) and writes each book's text to standard output
// as it is read. Returns the exit code.
int serve();
// One book's answer as serve() writes it to `output` (standard output);
// false when it cannot be written.
bool answer(QFile &output, const PackageFiles::Extracted &text);

// Reads `books` (absolute paths) with `program`'s workers. `done` receives
// each book's index in `books` and its text, in the order of `books`, and
// returns false to stop. A book whose worker ended while reading it comes back
// unreadable, one that took longer than its time limit too slow (its worker
// is ended); the rest of that worker's books go to a new worker. Returns the
// indexes not read: those left when a worker could not be started (`error`
// says why), when `done` stopped or `cancel` was set.
QList<int> read(const Program &program, const QStringList &books, int maxPages,
                const std::function<bool(int, const PackageFiles::Extracted &)> &done,
                const std::atomic_bool *cancel = nullptr, QString *error = nullptr);

} // namespace TextWorkers
