// The reader against books made to hang or bloat the PDF library (written
// by hostilebooks.py): each costs its own worker only. The window keeps
// running, names the book past its limits, and packview's own memory stays
// where it was; the book list reads their titles without loading them here.

#include "BookWorker.h"
#include "ProgramFolder.h"
#include "ReaderFixtures.h"
#include "SettingsStore.h"
#include "frmReader.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QTreeView>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QScrollBar>
#include <QTimer>

#include <unistd.h>

namespace {

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

// The longest time the window's thread let a 10 ms timer wait.
class StallWatch
{
public:
    StallWatch()
    {
        m_clock.start();
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_clock.elapsed() - m_last);
            m_last = m_clock.elapsed();
        });
        m_tick.start(10);
    }
    qint64 longest() const { return m_longest; }

private:
    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// Far above a 10 ms tick and far below a window that hangs: a loaded
// machine may take the thread away for a while, but never for this long.
constexpr qint64 longestStall = 500; // ms

} // namespace

class tst_ReaderHostile : public QObject
{
    Q_OBJECT

    Folder m_folder;
    QString book(const char *name) const { return m_folder.dir.filePath(QStringLiteral("ebooks/%1.pdf").arg(QLatin1String(name))); }

private slots:
    void initTestCase()
    {
        QProcess script;
        script.start(QStringLiteral("python3"), {QStringLiteral(HOSTILE_BOOKS), m_folder.dir.filePath(QStringLiteral("ebooks"))});
        QVERIFY(script.waitForFinished(120000));
        QCOMPARE(script.exitCode(), 0);
        for (const char *name : {"loop", "textbomb", "manypages", "hugepage"})
            QVERIFY2(QFileInfo(book(name)).size() > 0, name);
        // Limits small enough for a test, far above what a real book takes.
        BookWorker::setLimits({4000, 4000, 768});
    }
    void init() { clearStore(); }
    void cleanup() { BookWorker::setProgram({}); }

    // Each book that once hung or bloated packview is named with its reason,
    // or shown; the window never stalls, packview does not grow, and the
    // reader goes on to the next book.
    void eachCostsOneBook_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("says"); // empty: the book is shown
        QTest::addColumn<int>("pages");
        QTest::newRow("page tree loop") << "loop" << "took too long to open" << 0;
        QTest::newRow("200 MiB text bomb") << "textbomb" << "needs more memory than a book may use" << 0;
        QTest::newRow("100,000 pages") << "manypages" << QString() << 100000;
        QTest::newRow("14,400 pt page") << "hugepage" << QString() << 1;
    }
    void eachCostsOneBook()
    {
        QFETCH(QString, name);
        QFETCH(QString, says);
        QFETCH(int, pages);
        auto reader = shownReader(m_folder.dir.path());
        QVERIFY(openAndWait(*reader, m_folder.book()));
        QTRY_VERIFY(reader->PageView->picturesBytes() > 0);
        const qint64 before = residentBytes();
        StallWatch stalls;
        QElapsedTimer took;
        took.start();
        reader->openBook(book(name.toUtf8().constData()));
        if (says.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(reader->pageCount(), pages, 20000);
            QTRY_VERIFY_WITH_TIMEOUT(reader->PageView->picturesBytes() > 0, 20000); // its first page drawn
        } else {
            // The text bomb loads at once; drawing its page is what fails.
            QTRY_VERIFY_WITH_TIMEOUT(reader->PageStack->currentWidget() == reader->BookMessage
                                         && reader->BookMessage->text().contains(says),
                                     20000);
            QVERIFY2(reader->BookMessage->text().contains(name + QStringLiteral(".pdf")), qPrintable(reader->BookMessage->text()));
            QCOMPARE(reader->StatusText->text(), reader->BookMessage->text());
            QCOMPARE(reader->pageCount(), 0);
            QVERIFY2(took.elapsed() < 4000 + 3000, qPrintable(QString::number(took.elapsed())));
        }
        QVERIFY2(stalls.longest() < longestStall, qPrintable(QStringLiteral("stalled %1 ms").arg(stalls.longest())));
        // What the worker took is not packview's: a few pictures at most.
        const qint64 grown = residentBytes() - before;
        QVERIFY2(grown < (100 << 20), qPrintable(QStringLiteral("packview grew %1 MiB").arg(grown >> 20)));
        // The next book opens as ever.
        QVERIFY(openAndWait(*reader, m_folder.book(), 3));
        QCOMPARE(reader->currentPage(), 3);
    }

    // The list of a folder with all of them shows every book and the good
    // book's title, read without loading any book in packview.
    void listedWithoutLoading()
    {
        const qint64 before = residentBytes();
        StallWatch stalls;
        auto reader = shownReader(m_folder.dir.path());
        QCOMPARE(reader->BookList->count(), 5);
        QTRY_VERIFY_WITH_TIMEOUT(reader->BookList->findText(QStringLiteral("Stars Tonight")) >= 0, 20000);
        for (const char *name : {"loop.pdf", "textbomb.pdf", "manypages.pdf", "hugepage.pdf"})
            QVERIFY2(reader->BookList->findText(QLatin1String(name)) >= 0, name);
        QVERIFY2(stalls.longest() < longestStall, qPrintable(QStringLiteral("stalled %1 ms").arg(stalls.longest())));
        QVERIFY(residentBytes() - before < (50 << 20));
    }

    // Books opened and closed in reader windows leave nothing behind in
    // packview (the outline model of Qt PDF kept about 5 MB of each book
    // when the window read books itself).
    void booksLeaveNothingBehind()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer keeps freed memory in quarantine: the resident size tells nothing of leaks here");
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
        QSKIP("AddressSanitizer keeps freed memory in quarantine: the resident size tells nothing of leaks here");
#endif
#endif
        const auto cycle = [&] {
            auto reader = shownReader(corvane::programFolder());
            QVERIFY(openAndWait(*reader, corvane::programFile(QStringLiteral("ebooks/home-office-handbook.pdf")), 1));
            QTRY_VERIFY(reader->PageView->picturesBytes() > 0);
            QVERIFY(reader->ContentsTree->model()->rowCount() > 0);
        };
        cycle();
        const qint64 before = residentBytes();
        for (int i = 0; i < 10; ++i)
            cycle();
        const qint64 grown = residentBytes() - before;
        QVERIFY2(grown < (25 << 20), qPrintable(QStringLiteral("packview grew %1 MiB over 10 books").arg(grown >> 20)));
    }

    // The huge page zoomed to 400 % shows what lies in view (a blue square
    // in its middle), drawn as a part of the page, never as a whole picture
    // of gigabytes.
    void hugePageZoomed()
    {
        auto reader = shownReader(m_folder.dir.path());
        QVERIFY(openAndWait(*reader, book("hugepage")));
        while (reader->PageView->effectiveZoom() < 3.99 && reader->mnuZoomIn->isEnabled()) {
            const qreal was = reader->PageView->effectiveZoom();
            reader->mnuZoomIn->trigger();
            if (reader->PageView->effectiveZoom() <= was)
                break;
        }
        QCOMPARE(qRound(reader->PageView->effectiveZoom() * 100), 400);
        // The square lies from 7,000 to 7,400 points across and down.
        reader->PageView->goToPage(0, QRectF(7000, 7000, 400, 400));
        const auto blue = [&] {
            const QImage shot = reader->PageView->viewport()->grab().toImage();
            int found = 0;
            for (int y = 0; y < shot.height(); y += 4)
                for (int x = 0; x < shot.width(); x += 4) {
                    const QColor pixel = shot.pixelColor(x, y);
                    found += pixel.blue() > 200 && pixel.red() < 60 && pixel.green() < 60;
                }
            return found;
        };
        QTRY_VERIFY_WITH_TIMEOUT(blue() > 100, 20000);
        QVERIFY2(reader->PageView->picturesBytes() < (200 << 20),
                 qPrintable(QString::number(reader->PageView->picturesBytes())));
    }

    // A worker that cannot be started, that ends at once, or that answers
    // with more than any answer holds: the book is named, the window goes on.
    void brokenWorker_data()
    {
        QTest::addColumn<QByteArray>("script"); // empty: no program at all
        QTest::addColumn<QString>("says");
        QTest::newRow("missing") << QByteArray() << "could not be started";
        QTest::newRow("ends at once") << QByteArray("#!/bin/sh\nexit 3\n") << "damaged or is not a PDF file";
        // Request 1 answered with a length of 2 GiB.
        QTest::newRow("answer too big") << QByteArray("#!/bin/sh\nprintf '\\000\\000\\000\\001\\177\\377\\377\\377'\nsleep 30\n")
                                        << "damaged or is not a PDF file";
    }
    void brokenWorker()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, says);
        const QString program = m_folder.dir.filePath(QStringLiteral("worker.sh"));
        QFile::remove(program);
        if (!script.isEmpty()) {
            QFile file(program);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(script);
            file.close();
            QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        }
        BookWorker::setProgram(program);
        auto reader = shownReader(m_folder.dir.path());
        QElapsedTimer took;
        took.start();
        QVERIFY(!openAndWait(*reader, m_folder.book()));
        QVERIFY2(reader->BookMessage->text().contains(says) && reader->BookMessage->text().contains(QStringLiteral("stars.pdf")),
                 qPrintable(reader->BookMessage->text()));
        QVERIFY(took.elapsed() < 4000); // not the time limit: the worker's end is noticed at once
    }
};

QTEST_MAIN(tst_ReaderHostile)
#include "tst_reader_hostile.moc"
