// Time to assemble one sales page and to write it atomically, median of many.
#include "page/SalesPage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace pagewright;

// Takes a copy, since sorting would reorder the caller's samples, and needs at least one value.
// Sorted 1, 2, 9 gives 2; sorted 1, 2, 3, 4 gives (2 + 3) / 2.0 = 2.5.
static double median(std::vector<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? double(v[v.size() / 2]) : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2.0;
}

// Picks a real sample without interpolating. With 2000 values and p = 0.9 the index is 1800; the
// cap keeps p = 1 on the last element. An empty vector is not allowed.
static double percentile(std::vector<qint64> v, double p)
{
    std::sort(v.begin(), v.end());
    return double(v[std::min(v.size() - 1, std::size_t(p * v.size()))]);
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // atoi gives 0 for text that is no number, which becomes one run, so the vectors below are
    // never empty when they are read.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;
    QTemporaryDir dir;
    const QString path = pagePath(dir.path(), QStringLiteral("index"));
    const QString order = QStringLiteral("https://www.example.com/order.php?item=7&ref=\"home\"");
    const QString email = QStringLiteral("sales@example.com");

    std::vector<qint64> assemble, write, both;
    assemble.reserve(runs), write.reserve(runs), both.reserve(runs);
    qsizetype size = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        // Alternates the two order kinds, so the figures mix both.
        const QByteArray page = assemblePage(i % 2 ? OrderKind::HtmlCode : OrderKind::SingleUrl, order, email);
        const qint64 assembled = t.nsecsElapsed();
        if (!writePage(path, page).isEmpty()) {
            std::fprintf(stderr, "write failed\n");
            return 1;
        }
        const qint64 total = t.nsecsElapsed();
        assemble.push_back(assembled);
        // One timer covers both steps, and the write time is what remains after assembling.
        write.push_back(total - assembled);
        both.push_back(total);
        // Holds the last page's size only.
        size = page.size();
    }
    std::printf("page: %lld bytes, %d runs (microseconds: median / 90th percentile)\n", qlonglong(size), runs);
    std::printf("  assemble         %8.1f / %8.1f\n", median(assemble) / 1000, percentile(assemble, 0.9) / 1000);
    std::printf("  write (atomic)   %8.1f / %8.1f\n", median(write) / 1000, percentile(write, 0.9) / 1000);
    std::printf("  assemble + write %8.1f / %8.1f\n", median(both) / 1000, percentile(both, 0.9) / 1000);
    return 0;
}
