// The package search with many books, against the window's thread:
//   searchbench build <folder> <index> <books> <pages>
//       a package of <books> books of <pages> pages of made-up words (their
//       text handed to the index by this program acting as its worker, so
//       no PDFs need to be made), indexed by the index's own code
//   searchbench query <index> <runs> <text>...
//       each text searched <runs> times on one index: median and slowest ms
//   searchbench typing <folder> <index> <text>
//       the text typed a letter at a time, 50 searches in all, each asked
//       for as the search row asks (a pack:/search page), 25 ms apart; the
//       window's thread's longest stall, its processor time, and how many
//       searches were answered and dropped
//   searchbench worker   (the index's worker for build)
#include "PackageIndex.h"
#include "PackageSearch.h"
#include "SearchAnswer.h"
#include "SearchPage.h"
#include "TextWorkers.h"

#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

namespace {

qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// 20,000 made-up words, drawn with Zipf-like weights.
struct Vocabulary {
    std::vector<QString> words;
    std::discrete_distribution<int> pick;
    Vocabulary()
    {
        const char *syllables[] = {"ba", "ce", "di", "fo", "gu", "ha", "je", "ka", "ki", "lo", "mu", "na", "pe",
                                   "ri", "so", "tu", "va", "we", "xi", "yo", "za", "bra", "cle", "dri", "flo",
                                   "gru", "pla", "qua", "sto", "tri", "wen", "mar", "tel", "vin", "dor", "sel"};
        std::mt19937 random(20);
        std::uniform_int_distribution<int> syllable(0, int(std::size(syllables)) - 1);
        std::uniform_int_distribution<int> length(2, 4);
        QSet<QString> seen;
        while (words.size() < 20000) {
            QString word;
            for (int i = length(random); i > 0; --i)
                word += QLatin1String(syllables[syllable(random)]);
            if (!seen.contains(word)) {
                seen.insert(word);
                words.push_back(word);
            }
        }
        std::vector<double> weights;
        for (size_t rank = 0; rank < words.size(); ++rank)
            weights.push_back(1.0 / std::pow(double(rank + 1), 1.05));
        pick = std::discrete_distribution<int>(weights.begin(), weights.end());
    }
};

int worker()
{
    QFile input;
    QFile output;
    if (!input.open(stdin, QIODevice::ReadOnly) || !output.open(stdout, QIODevice::WriteOnly))
        return 1;
    QDataStream request(&input);
    request.setVersion(QDataStream::Qt_6_0);
    qint32 maxPages = 0;
    QStringList books;
    request >> maxPages >> books;
    const QByteArray pagesText = qgetenv("SEARCHBENCH_PAGES");
    const int pages = std::min<int>(maxPages, pagesText.isEmpty() ? 40 : pagesText.toInt());
    Vocabulary vocabulary;
    for (const QString &book : books) {
        std::mt19937 random(uint(qHash(QFileInfo(book).fileName())));
        PackageFiles::Extracted text;
        text.readable = true;
        text.title = QFileInfo(book).completeBaseName();
        for (int page = 0; page < pages; ++page) {
            QString body;
            for (int word = 0; word < 250; ++word) {
                body += vocabulary.words[size_t(vocabulary.pick(random))];
                body += (word % 12 == 11) ? QLatin1String(".\n") : QLatin1String(" ");
            }
            text.pages << body;
        }
        if (!TextWorkers::answer(output, text))
            return 1;
    }
    return 0;
}

int build(const QString &folder, const QString &index, int books, int pages)
{
    QDir(folder).mkpath(QStringLiteral("ebooks"));
    for (int i = 0; i < books; ++i) {
        QFile book(QStringLiteral("%1/ebooks/book%2.pdf").arg(folder).arg(i, 5, 10, QLatin1Char('0')));
        if (!book.exists() && !book.open(QIODevice::WriteOnly))
            return 1;
    }
    qputenv("SEARCHBENCH_PAGES", QByteArray::number(pages));
    QElapsedTimer timer;
    timer.start();
    PackageIndex packageIndex(index);
    packageIndex.setWorkers({QCoreApplication::applicationFilePath(), {QStringLiteral("worker")}, 4});
    const PackageIndex::Report report = packageIndex.refresh(folder);
    std::printf("build: %d books read in %.1f s%s\n", report.read, timer.elapsed() / 1000.0,
                qPrintable(report.error.isEmpty() ? QString() : QStringLiteral(", error: ") + report.error));
    return report.error.isEmpty() ? 0 : 1;
}

int query(const QString &index, int runs, const QStringList &texts)
{
    PackageIndex packageIndex(index);
    packageIndex.search(QStringLiteral("warm"));
    for (const QString &text : texts) {
        std::vector<double> ms;
        std::vector<double> cpu;
        int total = 0;
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            const qint64 before = threadCpuNs();
            total = packageIndex.search(text).total;
            ms.push_back(timer.nsecsElapsed() / 1e6);
            cpu.push_back((threadCpuNs() - before) / 1e6);
        }
        std::sort(ms.begin(), ms.end());
        std::sort(cpu.begin(), cpu.end());
        std::printf("query %-12s %8d pages  median %8.2f ms (%.2f ms processor), slowest %8.2f ms, %d runs\n",
                    qPrintable(text), total, ms[ms.size() / 2], cpu[cpu.size() / 2], ms.back(), runs);
    }
    return 0;
}

int typing(const QString &folder, const QString &index, const QString &text)
{
    // The index of `folder` where SearchAnswer keeps it: the one built.
    const QString wanted = PackageSearch::indexPathFor(folder);
    QDir().mkpath(QFileInfo(wanted).absolutePath());
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(wanted + QLatin1String(suffix));
    if (!QFile::copy(index, wanted))
        return 1;
    SearchAnswer answer(folder, {});
    // Ready first: an up-to-date index, as after the first search of a session.
    {
        bool ready = false;
        answer.answer(SearchPage::searchAddress(QStringLiteral("warm")), [&](const QByteArray &) { ready = true; });
        while (!ready || answer.packageSearch()->isRefreshing())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // The typed searches: "k*", "ka*", ... as the box's text grows, then again.
    QStringList typed;
    while (typed.size() < 50)
        for (int length = 1; length <= text.size() && typed.size() < 50; ++length)
            typed << text.left(length) + QLatin1Char('*');
    int answered = 0;
    int dropped = 0;
    int progress = 0;
    QByteArray lastPage;
    int asked = 0;
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    // The stall: the longest time between two beats of a 1 ms timer, less
    // its millisecond.
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last - 1000000);
        last = now;
    });
    beat.start();
    const qint64 cpuBefore = threadCpuNs();
    QTimer keys;
    keys.setInterval(25);
    QObject::connect(&keys, &QTimer::timeout, [&] {
        if (asked == typed.size()) {
            keys.stop();
            return;
        }
        answer.answer(SearchPage::searchAddress(typed.at(asked++)), [&](const QByteArray &html) {
            (html.isEmpty() ? dropped : answered)++;
            if (html.contains("http-equiv=\"refresh\""))
                ++progress;
            if (!html.isEmpty())
                lastPage = html;
        });
    });
    keys.start();
    while (answered + dropped < typed.size())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double cpuMs = (threadCpuNs() - cpuBefore) / 1e6;
    std::printf("typing: %lld searches in %.0f ms; window's thread: longest stall %.1f ms, %.0f ms of processor; "
                "%d answered (%d of them with the progress page), %d dropped as replaced; the last: %s\n",
                static_cast<long long>(typed.size()), clock.elapsed() * 1.0, longest / 1e6, cpuMs, answered, progress,
                dropped, lastPage.contains("http-equiv=\"refresh\"") ? "the progress page" : "its results page");
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const QString command = arguments.value(1);
    if (command == QLatin1String("worker"))
        return worker();
    if (command == QLatin1String("build") && arguments.size() == 6)
        return build(arguments.at(2), arguments.at(3), arguments.at(4).toInt(), arguments.at(5).toInt());
    if (command == QLatin1String("query") && arguments.size() >= 5)
        return query(arguments.at(2), arguments.at(3).toInt(), arguments.mid(4));
    if (command == QLatin1String("typing") && arguments.size() == 5)
        return typing(arguments.at(2), arguments.at(3), arguments.at(4));
    std::fputs("usage: searchbench build <folder> <index> <books> <pages>\n"
               "       searchbench query <index> <runs> <text>...\n"
               "       searchbench typing <folder> <index> <text>\n",
               stderr);
    return 2;
}
