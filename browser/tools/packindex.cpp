// Development tool over packview's package index, for the search benchmark
// and the test of two processes sharing one index. Not shipped.
//   packindex build <folder> <index>            bring the index up to date; prints what it did
//   packindex query <index> <word>...           one search per word; prints milliseconds (on the clock, then of
//                                               the processor), pages found and the word
//   packindex search <folder> <index> <words>   refresh, then one search; prints "file page" per hit
//   packindex extract                           a worker: reads books for the other commands
#include "PackageIndex.h"
#include "TextWorkers.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

int usage()
{
    std::fputs("usage: packindex build <folder> <index>\n"
               "       packindex query <index> <word>...\n"
               "       packindex search <folder> <index> <words>\n",
               stderr);
    return 2;
}

// The processor time this thread has had: under load the clock says more
// about the other programs than about the search.
qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int report(const PackageIndex &index, const PackageIndex::Report &done, qint64 ms)
{
    std::printf("read %d removed %d damaged %lld ms %lld%s\n", done.read, done.removed,
                static_cast<long long>(done.damaged.size()), static_cast<long long>(ms),
                index.inMemory() ? " in-memory" : "");
    if (!done.error.isEmpty())
        std::fprintf(stderr, "packindex: %s\n", qPrintable(done.error));
    return done.error.isEmpty() ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // Text extraction of page files needs fonts; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 2 && arguments.at(1) == QLatin1String("extract"))
        return TextWorkers::serve(); // a worker of this tool's own index builds
    if (arguments.size() < 4)
        return usage();
    // Books are read by worker processes of this program, as packview does.
    const TextWorkers::Program workers{QCoreApplication::applicationFilePath(), {QStringLiteral("extract")},
                                       std::max(1, QThread::idealThreadCount())};
    const QString command = arguments.at(1);
    if (command == QLatin1String("build") && arguments.size() == 4) {
        QElapsedTimer timer;
        timer.start();
        PackageIndex index(arguments.at(3));
        index.setWorkers(workers);
        const PackageIndex::Report done = index.refresh(arguments.at(2));
        return report(index, done, timer.elapsed());
    }
    if (command == QLatin1String("query")) {
        PackageIndex index(arguments.at(2));
        for (qsizetype i = 3; i < arguments.size(); ++i) {
            QElapsedTimer timer;
            timer.start();
            const qint64 cpuBefore = threadCpuNs();
            const PackageIndex::Results results = index.search(arguments.at(i));
            const double ms = timer.nsecsElapsed() / 1e6;
            const double cpuMs = (threadCpuNs() - cpuBefore) / 1e6;
            if (!results.error.isEmpty()) {
                std::fprintf(stderr, "packindex: %s\n", qPrintable(results.error));
                return 1;
            }
            std::printf("%.3f %.3f %d %s\n", ms, cpuMs, results.total, qPrintable(arguments.at(i)));
        }
        return 0;
    }
    if (command == QLatin1String("search") && arguments.size() == 5) {
        PackageIndex index(arguments.at(3));
        index.setWorkers(workers);
        const PackageIndex::Report done = index.refresh(arguments.at(2));
        const PackageIndex::Results results = index.search(arguments.at(4));
        if (!done.error.isEmpty() || !results.error.isEmpty()) {
            std::fprintf(stderr, "packindex: %s%s\n", qPrintable(done.error), qPrintable(results.error));
            return 1;
        }
        for (const PackageIndex::Hit &hit : results.hits)
            std::printf("%s %d\n", qPrintable(hit.file), hit.page);
        return 0;
    }
    return usage();
}
