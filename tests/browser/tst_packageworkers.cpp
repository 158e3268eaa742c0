// Reading the books outside the program: worker processes that cannot start,
// crash or hang cost only their books, closing ends them at once, and every
// shipped page's indexed words are the words the page shows.

#include "IndexTokenizer.h"
#include "PackageIndex.h"
#include "PackageSearch.h"
#include "ProgramFolder.h"
#include "SearchFixture.h"
#include "SearchPage.h"

#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>

#include <sqlite3.h>

#include <cerrno>
#include <csignal>
#include <memory>

using namespace SearchFixture;

namespace {

// Three pages, each with its own words, and on each the lines of its
// neighbours drawn above and below the page, hidden by a clip.
void writeOverhangingBook(const QString &path)
{
    QPdfWriter pdf(path);
    pdf.setPageSize(QPageSize(QPageSize::A5));
    pdf.setResolution(72);
    QPainter painter(&pdf);
    painter.setFont(QFont(QStringLiteral("DejaVu Serif"), 11));
    const QStringList pages{QStringLiteral("Amber lanterns glow over quiet water."),
                            QStringLiteral("Basalt cliffs hold the northern gulls."),
                            QStringLiteral("Cedar boats drift past the harbour wall.")};
    const QRectF page(QPointF(0, 0), pdf.pageLayout().paintRect(QPageLayout::Point).size());
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0)
            pdf.newPage();
        painter.setClipRect(page);
        painter.drawText(QPointF(40, 60), pages.at(i));
        painter.drawText(QPointF(40, -12), QStringLiteral("Overhead ") + pages.at((i + 2) % pages.size()));
        painter.drawText(QPointF(40, page.height() + 14), QStringLiteral("Underneath ") + pages.at((i + 1) % pages.size()));
        painter.setClipping(false);
    }
}

} // namespace

class tst_PackageWorkers : public QObject
{
    Q_OBJECT

private slots:
    // Books read by worker processes: the index is the one read in-process.
    // A worker program that cannot start reads no book, and the refresh
    // says why (never reading them in this process); one that dies without
    // answering costs each book it was given its text (named damaged), and
    // the refresh still ends.
    void workersReadTheBooks_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("read");
        QTest::addColumn<QStringList>("damaged");
        QTest::addColumn<QStringList>("harbour");
        QTest::addColumn<QString>("error");
        const QStringList everyBook{"ebooks/air.pdf", "ebooks/broken.pdf", "ebooks/sea.pdf", "ebooks/zoo.pdf"};
        QTest::newRow("two workers") << PACKINDEX_PROGRAM << QStringList{"extract"} << 5
                                     << QStringList{"ebooks/broken.pdf"}
                                     << QStringList({"ebooks/air.pdf:1", "ebooks/air.pdf:2", "ebooks/sea.pdf:1",
                                                     "ebooks/zoo.pdf:1"})
                                     << QString();
        QTest::newRow("no such program") << "/nonexistent/worker" << QStringList() << 1 << QStringList()
                                         << QStringList() << "the program that reads the eBooks could not be started";
        QTest::newRow("a worker that dies at once") << "/bin/sh" << QStringList{"-c", "exit 3"} << 5 << everyBook
                                                    << QStringList() << QString();
    }
    void workersReadTheBooks()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(int, read);
        QFETCH(QStringList, damaged);
        QFETCH(QStringList, harbour);
        QFETCH(QString, error);
        Package package;
        writeFile(package.book(QStringLiteral("broken.pdf")), "%PDF-1.4\nthis is no PDF at all\n");
        writeBook(package.book(QStringLiteral("zoo.pdf")), QStringLiteral("Zoo"), {QStringLiteral("Zebras at the harbour.")});

        PackageIndex index(package.index());
        index.setWorkers({program, arguments, 2});
        const PackageIndex::Report report = index.refresh(package.folder.path());
        QVERIFY2(error.isEmpty() ? report.error.isEmpty() : report.error.contains(error), qPrintable(report.error));
        QCOMPARE(report.read, read);
        QCOMPARE(report.damaged, damaged);
        QCOMPARE(places(index.search(QStringLiteral("harbour"))), harbour);
        QCOMPARE(places(index.search(QStringLiteral("lighthouse"))), QStringList{"d00001.dat:0"});
    }

    // A worker that crashes or hangs over a book costs that book only, even
    // when it is the one book changed: the book is named, the rest of the
    // package is searched and the refresh ends. A hanging worker is ended at
    // the book's time limit; a book that took too long is not read again
    // while it is unchanged.
    void badBookEndsOnlyItsWorker_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("changed");
        QTest::addColumn<QStringList>("damaged");
        QTest::addColumn<QStringList>("tooSlow");
        const QStringList air{"ebooks/air.pdf"};
        const QStringList both{"ebooks/air.pdf", "ebooks/sea.pdf"};
        QTest::newRow("one book crashes") << "kill -SEGV $$" << air << air << QStringList();
        QTest::newRow("one book hangs") << "exec sleep 600" << air << QStringList() << air;
        QTest::newRow("two books hang, one after the other") << "exec sleep 600" << both << QStringList() << both;
    }
    void badBookEndsOnlyItsWorker()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, changed);
        QFETCH(QStringList, damaged);
        QFETCH(QStringList, tooSlow);
        Package package;
        PackageIndex index(package.index());
        QCOMPARE(index.refresh(package.folder.path()).read, 3);
        for (const QString &book : changed)
            writeBook(package.folder.filePath(book), QStringLiteral("Changed"), {QStringLiteral("Quasars, changed.")});
        TextWorkers::Program worker{QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, 1};
        worker.timeLimit = 300;
        worker.timeLimitPerMiB = 0;
        index.setWorkers(worker);

        const PackageIndex::Report report = index.refresh(package.folder.path());
        QCOMPARE(report.error, QString());
        QCOMPARE(report.read, int(changed.size()));
        QCOMPARE(report.damaged, damaged);
        QCOMPARE(report.tooSlow, tooSlow);
        QCOMPARE(index.search(QStringLiteral("quasar")).total, 0);
        QCOMPARE(places(index.search(QStringLiteral("lighthouse"))), QStringList{"d00001.dat:0"});
        if (!changed.contains(QStringLiteral("ebooks/sea.pdf")))
            QCOMPARE(places(index.search(QStringLiteral("anchors"))), QStringList{"ebooks/sea.pdf:2"});
        const QString page = QString::fromUtf8(SearchPage::resultsPage(
            {QStringLiteral("lighthouse"), index.search(QStringLiteral("lighthouse")), report.damaged, report.tooSlow, {}, {}, {}, 0}));
        if (!tooSlow.isEmpty())
            QVERIFY2(page.contains(QStringLiteral("<bdi>") + tooSlow.join(QStringLiteral("</bdi>, <bdi>"))
                                   + QStringLiteral("</bdi> took too long to read.")),
                     qPrintable(page));
        const PackageIndex::Report again = index.refresh(package.folder.path());
        QCOMPARE(again.read, 0);
        QCOMPARE(again.tooSlow, tooSlow);
    }

    // A book locked with a password is named so, not as damaged; one that
    // only forbids copying is read, as the reader shows it.
    void lockedBookIsNamedSo()
    {
        Package package;
        const QString plain = package.folder.filePath(QStringLiteral("plain.pdf"));
        writeBook(plain, QStringLiteral("Vault"), {QStringLiteral("The strongroom ledger.")});
        const auto encrypt = [&](const QStringList &arguments) {
            QProcess qpdf;
            qpdf.start(QStringLiteral("qpdf"), arguments);
            return qpdf.waitForFinished(60000) && qpdf.exitStatus() == QProcess::NormalExit && qpdf.exitCode() == 0;
        };
        QVERIFY2(encrypt({QStringLiteral("--encrypt"), QStringLiteral("secret"), QStringLiteral("owner"),
                          QStringLiteral("256"), QStringLiteral("--"), plain, package.book(QStringLiteral("locked.pdf"))}),
                 "qpdf failed");
        QVERIFY2(encrypt({QStringLiteral("--encrypt"), QString(), QStringLiteral("owner"), QStringLiteral("256"),
                          QStringLiteral("--extract=n"), QStringLiteral("--"), plain,
                          package.book(QStringLiteral("nocopy.pdf"))}),
                 "qpdf failed");
        PackageIndex index(package.index());
        index.setWorkers({QStringLiteral(PACKINDEX_PROGRAM), {QStringLiteral("extract")}, 2});
        const PackageIndex::Report report = index.refresh(package.folder.path());
        QCOMPARE(report.error, QString());
        QCOMPARE(report.locked, QStringList{"ebooks/locked.pdf"});
        QCOMPARE(report.damaged, QStringList());
        QCOMPARE(places(index.search(QStringLiteral("strongroom"))), QStringList{"ebooks/nocopy.pdf:1"});
        const QString page = QString::fromUtf8(SearchPage::resultsPage(
            {QStringLiteral("strongroom"), index.search(QStringLiteral("strongroom")), report.damaged, {}, {},
             report.locked, {}, 0}));
        QVERIFY2(page.contains(QStringLiteral("<bdi>ebooks/locked.pdf</bdi> is locked with a password.")), qPrintable(page));
        QVERIFY(!page.contains(QStringLiteral("damaged")));
    }

    // The text program that hangs over a book (a stand-in for pdftotext on
    // the PATH) ends with the worker that ran it when the worker is ended
    // at its time limit: nothing is left reading in the background.
    void hangingTextProgramEndsWithItsWorker()
    {
        Package package;
        const QString bin = package.folder.filePath(QStringLiteral("bin"));
        const QString pidFile = package.folder.filePath(QStringLiteral("reader.pid"));
        QVERIFY(QDir().mkpath(bin));
        writeFile(bin + QStringLiteral("/pdftotext"),
                  QStringLiteral("#!/bin/sh\necho $$ > '%1'\nexec sleep 600\n").arg(pidFile).toUtf8());
        QVERIFY(QFile::setPermissions(bin + QStringLiteral("/pdftotext"), QFile::ReadOwner | QFile::ExeOwner));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin) + ':' + path);
        const auto restore = qScopeGuard([&] { qputenv("PATH", path); });
        TextWorkers::Program worker{QStringLiteral(PACKINDEX_PROGRAM), {QStringLiteral("extract")}, 1};
        worker.timeLimit = 1000;
        worker.timeLimitPerMiB = 0;
        PackageIndex index(package.index());
        index.setWorkers(worker);
        const PackageIndex::Report report = index.refresh(package.folder.path());
        QCOMPARE(report.tooSlow, QStringList({"ebooks/air.pdf", "ebooks/sea.pdf"}));
        QFile pid(pidFile);
        QVERIFY(pid.open(QIODevice::ReadOnly));
        const QByteArray reader = pid.readAll().trimmed();
        QVERIFY(!reader.isEmpty());
        // Gone, or ended and waiting to be reaped by whoever adopted it.
        const auto ended = [&] {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(reader)));
            if (!stat.open(QIODevice::ReadOnly))
                return true;
            const QByteArray fields = stat.readAll();
            return fields.mid(fields.lastIndexOf(')') + 2, 1) == "Z";
        };
        QTRY_VERIFY_WITH_TIMEOUT(ended(), 10000);
    }

    // Closing the search ends a worker still reading at once, whatever its
    // time limit.
    void closingEndsTheWorkers()
    {
        Package package;
        const QString pidFile = package.folder.filePath(QStringLiteral("worker.pid"));
        const TextWorkers::Program hanging{
            QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo $$ > \"$0\"; exec sleep 600"), pidFile}, 1};
        auto search = std::make_unique<PackageSearch>(package.folder.path(), package.index(), hanging);
        search->refresh();
        const auto started = [&] {
            QFile pid(pidFile);
            return pid.open(QIODevice::ReadOnly) ? pid_t(pid.readAll().trimmed().toLongLong()) : pid_t(0);
        };
        QTRY_VERIFY_WITH_TIMEOUT(started() > 0, 30000);
        const pid_t worker = started();
        QVERIFY(worker > 0);
        QCOMPARE(::kill(worker, 0), 0);
        search.reset();
        QCOMPARE(::kill(worker, 0), -1); // ended and reaped
        QCOMPARE(errno, ESRCH);
    }

    // Every page of every shipped eBook, and of a book whose writer draws
    // lines beyond its pages (clipped, as the books' writer once drew a
    // neighbouring page's lines): the words the index holds for a page are
    // the words the page shows, as pdftotext reads them (ligatures aside).
    // Text drawn outside a page's visible area is not the page's.
    void shippedPagesHoldWhatTheyShow_data()
    {
        QTest::addColumn<bool>("shipped");
        QTest::newRow("shipped eBooks") << true;
        QTest::newRow("lines drawn outside the pages") << false;
    }
    void shippedPagesHoldWhatTheyShow()
    {
        QFETCH(bool, shipped);
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("ebooks")));
        if (shipped) {
            const QDir ebooks(corvane::programFile(QStringLiteral("ebooks")));
            const QStringList books = ebooks.entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
            QVERIFY(books.size() >= 4);
            for (const QString &book : books)
                QVERIFY(QFile::copy(ebooks.filePath(book), folder.filePath(QStringLiteral("ebooks/") + book)));
        } else {
            writeOverhangingBook(folder.filePath(QStringLiteral("ebooks/overhang.pdf")));
        }
        const QString indexPath = folder.filePath(QStringLiteral("index.sqlite"));
        {
            PackageIndex index(indexPath);
            QCOMPARE(index.refresh(folder.path()).damaged, QStringList());
        }
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(indexPath).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        const auto closeDb = qScopeGuard([&] { sqlite3_close(db); });
        QVERIFY(IndexTokenizer::install(db));
        sqlite3_stmt *pages = nullptr;
        QCOMPARE(sqlite3_prepare_v2(db,
                                    "SELECT f.path, p.rowid & 16777215, p.body FROM pages AS p JOIN files AS f"
                                    " ON f.id = p.rowid >> 24 ORDER BY f.path, p.rowid",
                                    -1, &pages, nullptr),
                 SQLITE_OK);
        const auto finalise = qScopeGuard([&] { sqlite3_finalize(pages); });
        QStringList differ;
        int checked = 0;
        while (sqlite3_step(pages) == SQLITE_ROW) {
            const QString file = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(pages, 0)));
            const int page = sqlite3_column_int(pages, 1);
            const QString indexed = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(pages, 2)));
            QProcess pdftotext;
            pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                                          QString::number(page), folder.filePath(file), QStringLiteral("-")});
            QVERIFY2(pdftotext.waitForFinished(60000) && pdftotext.exitCode() == 0, "pdftotext (poppler-utils) failed");
            const QString shown = QString::fromUtf8(pdftotext.readAllStandardOutput());
            // pdftotext joins the words around a hyphen it takes for a
            // line break ("well- made", "sign-in" become "wellmade",
            // "signin"); here both sides join every hyphenated word.
            static const QRegularExpression broken(QStringLiteral("(?<=\\w)-\\s*"));
            const QSet<QString> held = wordsOf(QString(indexed).remove(broken));
            const QSet<QString> seen = wordsOf(QString(shown).remove(broken));
            if (held != seen)
                differ << QStringLiteral("%1 page %2: only indexed {%3}, only shown {%4}")
                              .arg(file)
                              .arg(page)
                              .arg(QStringList((held - seen).values()).join(QLatin1Char(' ')),
                                   QStringList((seen - held).values()).join(QLatin1Char(' ')));
            ++checked;
        }
        QVERIFY(checked >= (shipped ? 40 : 3));
        QVERIFY2(differ.isEmpty(), qPrintable(differ.join(QLatin1Char('\n'))));
        if (!shipped) {
            // pdftotext agrees because it too reads only the page: the lines
            // beyond the pages are in the file, and in no page's words.
            PackageIndex index(indexPath);
            QCOMPARE(places(index.search(QStringLiteral("basalt"))), QStringList{"ebooks/overhang.pdf:2"});
            QCOMPARE(index.search(QStringLiteral("overhead")).total, 0);
            QCOMPARE(index.search(QStringLiteral("underneath")).total, 0);
        }
    }
};

QTEST_MAIN(tst_PackageWorkers)
#include "tst_packageworkers.moc"
