// The package index: what it finds and where, what a user's text can and
// cannot do to a query, damaged books and damaged indexes, a cache folder
// that cannot be written, refreshing after files change, the background
// refresh, and two processes sharing one index.

#include "PackageIndex.h"
#include "PackageSearch.h"
#include "SearchPage.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>

namespace {

// A PDF with one page per text, written as the eBooks are, by Qt's writer.
void writeBook(const QString &path, const QString &title, const QStringList &pages)
{
    QPdfWriter pdf(path);
    pdf.setTitle(title);
    pdf.setPageSize(QPageSize(QPageSize::A5));
    pdf.setResolution(72);
    QPainter painter(&pdf);
    painter.setFont(QFont(QStringLiteral("DejaVu Serif"), 11));
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0)
            pdf.newPage();
        painter.drawText(QRect(40, 40, 320, 500), Qt::TextWordWrap, pages.at(i));
    }
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// "file:page" of each hit, for comparing with a table.
QStringList places(const PackageIndex::Results &results)
{
    QStringList found;
    for (const PackageIndex::Hit &hit : results.hits)
        found << QStringLiteral("%1:%2").arg(hit.file).arg(hit.page);
    found.sort();
    return found;
}

// A small package: two books and a page file.
struct Package {
    QTemporaryDir folder;
    QString index() const { return folder.filePath(QStringLiteral("cache/index.sqlite")); }
    QString book(const QString &name) const { return folder.filePath(QStringLiteral("ebooks/") + name); }
    Package()
    {
        QDir(folder.path()).mkpath(QStringLiteral("ebooks"));
        writeBook(book(QStringLiteral("air.pdf")), QStringLiteral("Ships of the Air"),
                  {QStringLiteral("The zeppelin rose over the harbour and the town."),
                   QStringLiteral("A harbour without ships."),
                   QStringLiteral("Zeppelin or balloon, near the title: page three.")});
        writeBook(book(QStringLiteral("sea.pdf")), QStringLiteral("Ships of the Sea"),
                  {QStringLiteral("Sailing boats in the harbour at dawn."), QStringLiteral("Anchors and ropes.")});
        writeFile(folder.filePath(QStringLiteral("d00001.dat")),
                  "<!DOCTYPE html><html><head><title>Notes Page</title><style>p{color:red}</style></head>"
                  "<body><p>Lighthouse keepers &amp; their logbooks.</p></body></html>");
    }
};

// Waits until `search` is between refreshes, and searches; a search that
// found the index damaged starts a rebuild, which is waited for as well.
PackageIndex::Results searchWhenReady(PackageSearch &search, const QString &text)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (search.isRefreshing()) {
            QSignalSpy refreshed(&search, &PackageSearch::refreshed);
            if (!refreshed.wait(60000))
                return {{}, 0, QStringLiteral("no refresh")};
        }
        PackageIndex::Results results = search.search(text);
        if (!search.isRefreshing())
            return results;
    }
    return {{}, 0, QStringLiteral("rebuilt again and again")};
}

} // namespace

class tst_PackageIndex : public QObject
{
    Q_OBJECT

private slots:
    void findsWordsOnTheirPages()
    {
        Package package;
        PackageIndex index(package.index());
        QVERIFY(!index.inMemory());
        QCOMPARE(index.notice(), QString());
        const PackageIndex::Report report = index.refresh(package.folder.path());
        QCOMPARE(report.read, 3);
        QCOMPARE(report.damaged, QStringList());
        QCOMPARE(report.error, QString());

        const PackageIndex::Results zeppelin = index.search(QStringLiteral("zeppelin"));
        QCOMPARE(places(zeppelin), QStringList({"ebooks/air.pdf:1", "ebooks/air.pdf:3"}));
        QCOMPARE(zeppelin.total, 2);
        QCOMPARE(zeppelin.hits.first().title, QStringLiteral("Ships of the Air"));
        QVERIFY2(zeppelin.hits.first().snippet.contains(QString(QChar(PackageIndex::markStart)) + "zeppelin"
                                                        + QChar(PackageIndex::markEnd),
                                                        Qt::CaseInsensitive),
                 qPrintable(zeppelin.hits.first().snippet));
        // Every word must be on the page; forms of a word find each other.
        QCOMPARE(places(index.search(QStringLiteral("harbour ships"))), QStringList{"ebooks/air.pdf:2"});
        QCOMPARE(places(index.search(QStringLiteral("anchor"))), QStringList{"ebooks/sea.pdf:2"});
        // Page files count as one page, titled as their <title>; markup is not text.
        const PackageIndex::Results notes = index.search(QStringLiteral("logbook"));
        QCOMPARE(places(notes), QStringList{"d00001.dat:0"});
        QCOMPARE(notes.hits.first().title, QStringLiteral("Notes Page"));
        QCOMPARE(index.search(QStringLiteral("color red")).total, 0);
        // The results page shows the title, the page and the marked words.
        const QString page = QString::fromUtf8(SearchPage::resultsPage({QStringLiteral("zeppelin"), zeppelin, {}, {}}));
        QVERIFY(page.contains(QStringLiteral("Ships of the Air")));
        QVERIFY(page.contains(QStringLiteral("Page 3")));
        QVERIFY(page.contains(QStringLiteral("<mark>")));
        QVERIFY(page.contains(SearchPage::readAddress(QStringLiteral("ebooks/air.pdf"), 3).toString(QUrl::FullyEncoded)
                                  .toHtmlEscaped()));
    }

    // Whatever the user types is plain words: operators, quotes, brackets,
    // column names and stars neither fail nor change what the query does.
    void hostileTextIsPlainWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        const QStringList both{"ebooks/air.pdf:1", "ebooks/air.pdf:3"};
        const QStringList harbour{"ebooks/air.pdf:1", "ebooks/air.pdf:2", "ebooks/sea.pdf:1"};
        QTest::newRow("plain") << "zeppelin" << both;
        QTest::newRow("opening quote") << "\"zeppelin" << both;
        QTest::newRow("quoted phrase is two words") << "\"harbour zeppelin\"" << QStringList{"ebooks/air.pdf:1"};
        QTest::newRow("AND is a word") << "zeppelin AND harbour" << QStringList{"ebooks/air.pdf:1"};
        QTest::newRow("OR is a word") << "zeppelin OR harbour" << QStringList();
        QTest::newRow("NOT is a word") << "NOT harbour" << QStringList();
        QTest::newRow("NEAR is a word") << "NEAR(zeppelin balloon)" << QStringList{"ebooks/air.pdf:3"};
        QTest::newRow("NEAR with distance") << "NEAR(harbour town, 2)" << QStringList();
        QTest::newRow("star is no prefix") << "zeppel*" << QStringList();
        QTest::newRow("star alone") << "*" << QStringList();
        QTest::newRow("column filter is a word") << "title:zeppelin" << QStringList{"ebooks/air.pdf:3"};
        QTest::newRow("real column name") << "body:harbour" << QStringList();
        QTest::newRow("column set") << "{body}: harbour" << QStringList();
        QTest::newRow("minus and caret") << "- ^harbour" << harbour;
        QTest::newRow("plus") << "zeppelin + harbour" << QStringList{"ebooks/air.pdf:1"};
        QTest::newRow("unbalanced open") << "(zeppelin" << both;
        QTest::newRow("unbalanced close") << "zeppelin))" << both;
        QTest::newRow("lone quote") << "\"" << QStringList();
        QTest::newRow("doubled quotes") << "\"\"zeppelin\"\"" << both;
        QTest::newRow("SQL") << "'; DROP TABLE files; --" << QStringList();
        QTest::newRow("empty") << "" << QStringList();
        QTest::newRow("blanks") << "  \t " << QStringList();
        QTest::newRow("accents") << QString::fromUtf8("Zéppelin") << both;
        QTest::newRow("markup") << "<script>harbour</script>" << QStringList();
        QTest::newRow("very long") << QString(20000, QLatin1Char('a')) + " zeppelin" << QStringList();
        QTest::newRow("many words") << QStringLiteral("harbour ").repeated(500) << harbour;
    }
    void hostileTextIsPlainWords()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        static Package package;
        PackageIndex index(package.index());
        QCOMPARE(index.refresh(package.folder.path()).error, QString());
        const int files = index.fileCount();
        const PackageIndex::Results results = index.search(text);
        QCOMPARE(results.error, QString());
        QCOMPARE(places(results), expected);
        QCOMPARE(results.total, int(expected.size()));
        QCOMPARE(index.fileCount(), files); // nothing written
        QVERIFY(PackageIndex::words(text).size() <= PackageIndex::maxWords);
        // The results page shows the text as text.
        const QString page = QString::fromUtf8(SearchPage::resultsPage({text, results, {}, {}}));
        QVERIFY(!page.contains(QStringLiteral("<script>")));
    }

    void damagedBooksAreSkippedAndNamed()
    {
        Package package;
        writeFile(package.book(QStringLiteral("broken.pdf")), "%PDF-1.4\nthis is no PDF at all\n");
        writeFile(package.book(QStringLiteral("empty.pdf")), QByteArray());
        writeFile(package.book(QStringLiteral("text.pdf")), QByteArray("harbour ").repeated(100));
        PackageIndex index(package.index());
        const PackageIndex::Report report = index.refresh(package.folder.path());
        QCOMPARE(report.damaged, QStringList({"ebooks/broken.pdf", "ebooks/empty.pdf", "ebooks/text.pdf"}));
        QCOMPARE(report.error, QString());
        QCOMPARE(index.search(QStringLiteral("harbour")).total, 3);
        // Named on the results page; not read again while unchanged.
        const QString page = QString::fromUtf8(SearchPage::resultsPage(
            {QStringLiteral("harbour"), index.search(QStringLiteral("harbour")), report.damaged, {}}));
        QVERIFY(page.contains(QStringLiteral("ebooks/broken.pdf, ebooks/empty.pdf, ebooks/text.pdf")));
        const PackageIndex::Report again = index.refresh(package.folder.path());
        QCOMPARE(again.read, 0);
        QCOMPARE(again.damaged, report.damaged);
    }

    // Books read by worker processes: the index is the one read in-process.
    // A worker program that cannot start leaves the books to the calling
    // process; one that dies without answering costs each book it was given
    // its text (named damaged), and the refresh still ends.
    void workersReadTheBooks_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("booksRead");
        QTest::newRow("two workers") << PACKINDEX_PROGRAM << QStringList{"extract"} << true;
        QTest::newRow("no such program") << "/nonexistent/worker" << QStringList() << true;
        QTest::newRow("a worker that dies at once") << "/bin/sh" << QStringList{"-c", "exit 3"} << false;
    }
    void workersReadTheBooks()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(bool, booksRead);
        Package package;
        writeFile(package.book(QStringLiteral("broken.pdf")), "%PDF-1.4\nthis is no PDF at all\n");
        writeBook(package.book(QStringLiteral("zoo.pdf")), QStringLiteral("Zoo"), {QStringLiteral("Zebras at the harbour.")});

        PackageIndex::setWorkers({program, arguments, 2});
        const auto inProcess = qScopeGuard([] { PackageIndex::setWorkers({}); });
        PackageIndex index(package.index());
        const PackageIndex::Report report = index.refresh(package.folder.path());
        QCOMPARE(report.error, QString());
        QCOMPARE(report.read, 5);
        const QStringList everyBook{"ebooks/air.pdf", "ebooks/broken.pdf", "ebooks/sea.pdf", "ebooks/zoo.pdf"};
        QCOMPARE(report.damaged, booksRead ? QStringList{"ebooks/broken.pdf"} : everyBook);
        const QStringList harbour = places(index.search(QStringLiteral("harbour")));
        QCOMPARE(harbour, booksRead ? QStringList({"ebooks/air.pdf:1", "ebooks/air.pdf:2", "ebooks/sea.pdf:1",
                                                   "ebooks/zoo.pdf:1"})
                                    : QStringList());
        QCOMPARE(places(index.search(QStringLiteral("lighthouse"))), QStringList{"d00001.dat:0"});
    }

    // A damaged index is made anew, and the user is told.
    void damagedIndexIsMadeAnew_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("not a database") << "garbage";
        QTest::newRow("cut short") << "truncated";
        QTest::newRow("pages overwritten") << "overwritten";
        QTest::newRow("another layout") << "layout";
    }
    void damagedIndexIsMadeAnew()
    {
        QFETCH(QString, damage);
        Package package;
        {
            PackageIndex index(package.index());
            QCOMPARE(index.refresh(package.folder.path()).read, 3);
        }
        QFile file(package.index());
        if (damage == QLatin1String("garbage")) {
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("not an index ").repeated(1000));
        } else if (damage == QLatin1String("truncated")) {
            QVERIFY(file.resize(file.size() / 3));
        } else if (damage == QLatin1String("overwritten")) {
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.seek(4096)); // past the first page: the tables' pages
            file.write(QByteArray(int(file.size()) - 4096, '\xA5'));
        } else {
            sqlite3 *db = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(package.index()).constData(), &db), SQLITE_OK);
            QCOMPARE(sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        file.close();

        PackageSearch search(package.folder.path(), package.index());
        search.refresh();
        const PackageIndex::Results results = searchWhenReady(search, QStringLiteral("zeppelin"));
        QCOMPARE(results.error, QString());
        QCOMPARE(places(results), QStringList({"ebooks/air.pdf:1", "ebooks/air.pdf:3"}));
        if (damage != QLatin1String("layout")) {
            QVERIFY2(search.notice().contains(QStringLiteral("damaged")), qPrintable(search.notice()));
            QVERIFY(QString::fromUtf8(SearchPage::resultsPage({QStringLiteral("zeppelin"), results, {}, search.notice()}))
                        .contains(search.notice().toHtmlEscaped()));
        }
    }

    // A cache folder that cannot be written: the index is kept in memory.
    void unwritableCacheKeepsIndexInMemory()
    {
        Package package;
        const QString blocker = package.folder.filePath(QStringLiteral("file-in-the-way"));
        writeFile(blocker, "x");
        PackageSearch search(package.folder.path(), blocker + QStringLiteral("/cache/index.sqlite"));
        QVERIFY2(search.notice().contains(QStringLiteral("kept in memory")), qPrintable(search.notice()));
        search.refresh();
        QCOMPARE(places(searchWhenReady(search, QStringLiteral("anchors"))), QStringList{"ebooks/sea.pdf:2"});
    }

    void refreshFollowsTheFolder()
    {
        Package package;
        PackageIndex index(package.index());
        index.refresh(package.folder.path());
        // Added
        writeBook(package.book(QStringLiteral("new.pdf")), QStringLiteral("New Book"),
                  {QStringLiteral("First page."), QStringLiteral("The word quasar is here.")});
        PackageIndex::Report report = index.refresh(package.folder.path());
        QCOMPARE(report.read, 1);
        QCOMPARE(places(index.search(QStringLiteral("quasar"))), QStringList{"ebooks/new.pdf:2"});
        // Changed: size and time differ
        writeBook(package.book(QStringLiteral("new.pdf")), QStringLiteral("New Book"),
                  {QStringLiteral("Only a nebula now, on a longer first page than before.")});
        report = index.refresh(package.folder.path());
        QCOMPARE(report.read, 1);
        QCOMPARE(index.search(QStringLiteral("quasar")).total, 0);
        QCOMPARE(places(index.search(QStringLiteral("nebula"))), QStringList{"ebooks/new.pdf:1"});
        // Removed
        QVERIFY(QFile::remove(package.book(QStringLiteral("air.pdf"))));
        report = index.refresh(package.folder.path());
        QCOMPARE(report.removed, 1);
        QCOMPARE(report.read, 0);
        QCOMPARE(index.search(QStringLiteral("zeppelin")).total, 0);
        QCOMPARE(places(index.search(QStringLiteral("harbour"))), QStringList{"ebooks/sea.pdf:1"});
        // Unchanged: nothing read
        QCOMPARE(index.refresh(package.folder.path()).read, 0);
    }

    // The refresh runs in a thread of its own: the caller's event loop goes
    // on, progress arrives file by file, and searches wait for none of it.
    void refreshRunsInTheBackground()
    {
        Package package;
        for (int i = 0; i < 12; ++i)
            writeBook(package.book(QStringLiteral("extra%1.pdf").arg(i)), QStringLiteral("Extra"),
                      QStringList(4, QStringLiteral("Filler text about harbour walls, number %1.").arg(i)));
        PackageSearch search(package.folder.path(), package.index());
        QSignalSpy progress(&search, &PackageSearch::progressChanged);
        QSignalSpy refreshed(&search, &PackageSearch::refreshed);
        bool loopRan = false;
        search.refresh();
        QTimer::singleShot(0, this, [&] { loopRan = refreshed.isEmpty(); });
        QVERIFY(search.isRefreshing());
        QCOMPARE(search.search(QStringLiteral("harbour")).total, 0); // not while the thread has the index
        QVERIFY(refreshed.wait(60000));
        QVERIFY(loopRan);
        QCOMPARE(progress.size(), 15);
        QCOMPARE(progress.last(), QVariantList({15, 15}));
        QCOMPARE(search.search(QStringLiteral("harbour walls")).total, 48);
        const QString page = QString::fromUtf8(SearchPage::progressPage(QStringLiteral("harbour"), 3, 15, {}));
        QVERIFY(page.contains(QStringLiteral("3 of 15 files")));
        QVERIFY(page.contains(QStringLiteral("http-equiv=\"refresh\"")));
    }

    // Two processes build and search one index at once: both succeed and
    // each file is in the index once.
    void twoProcessesShareTheIndex()
    {
        Package package;
        for (int i = 0; i < 16; ++i)
            writeBook(package.book(QStringLiteral("shared%1.pdf").arg(i, 2, 10, QLatin1Char('0'))),
                      QStringLiteral("Shared"), QStringList(3, QStringLiteral("Comet tails and harbour lights %1.").arg(i)));
        QList<QProcess *> processes;
        for (int i = 0; i < 2; ++i) {
            auto *process = new QProcess(this);
            process->start(QStringLiteral(PACKINDEX_PROGRAM),
                           {QStringLiteral("search"), package.folder.path(), package.index(), QStringLiteral("comet")});
            processes << process;
        }
        QStringList outputs;
        for (QProcess *process : processes) {
            QVERIFY(process->waitForFinished(120000));
            QCOMPARE(process->exitStatus(), QProcess::NormalExit);
            QVERIFY2(process->exitCode() == 0, process->readAllStandardError().constData());
            outputs << QString::fromUtf8(process->readAllStandardOutput());
            delete process;
        }
        QCOMPARE(outputs.at(0).count(QLatin1Char('\n')), 48);
        QCOMPARE(outputs.at(0), outputs.at(1));
        PackageIndex index(package.index());
        QCOMPARE(index.fileCount(), 19);
        QCOMPARE(index.search(QStringLiteral("comet")).total, 48);
        QCOMPARE(index.refresh(package.folder.path()).read, 0);
    }
};

QTEST_MAIN(tst_PackageIndex)
#include "tst_packageindex.moc"
