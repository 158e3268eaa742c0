// The reader with a long book: how long the first page takes to show, a
// jump far into the book, and whether a find over the whole book holds the
// window (the longest gap of a 10 ms timer) and how soon its first match
// shows once typing stops. Then packview's own memory: 20 books opened and
// closed in reader windows, and the hostile books (hostilebooks.py) opened
// one after the other, each with the longest gap of the window's timer and
// how long until the book was shown or named. Usage: readerbench [book.pdf]
// (default: a book of 2,129 pages written to the temporary folder).
// readerbench --look <program folder> <book.pdf> <word>: shows the reader with
// the word found, for 30 s, to look at it (screenshots under a window manager).
#include "BookWorker.h"
#include "frmReader.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

#include <unistd.h>

namespace {

QString writeLongBook(int pages)
{
    const QString path = QDir::temp().filePath(QStringLiteral("readerbench-%1.pdf").arg(pages));
    if (QFile::exists(path))
        return path;
    QPdfWriter pdf(path);
    pdf.setTitle(QStringLiteral("A Long Book"));
    pdf.setPageSize(QPageSize(QPageSize::A5));
    pdf.setResolution(72);
    QPainter painter(&pdf);
    painter.setFont(QFont(QStringLiteral("DejaVu Serif"), 10));
    const QString line = QStringLiteral("Every line of this page tells the reader a little more about the box of tools. ");
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            pdf.newPage();
        QString text;
        for (int i = 0; i < 28; ++i)
            text += line;
        if (page % 3 == 0)
            text += QStringLiteral(" An extra index entry.");
        painter.drawText(QRect(36, 40, 348, 520), Qt::TextWordWrap, text);
    }
    return path;
}

// Whether the page area shows anything but the view's background.
bool pageDrawn(PdfPageView *view)
{
    const QImage shot = view->viewport()->grab().toImage();
    const QRgb background = shot.pixel(2, 2);
    int inked = 0;
    for (int y = shot.height() / 8; y < shot.height() * 7 / 8; y += 3)
        for (int x = shot.width() / 8; x < shot.width() * 7 / 8; x += 3)
            if (qGray(shot.pixel(x, y)) < 160 && shot.pixel(x, y) != background)
                ++inked;
    return inked > 20;
}

qint64 untilDrawn(PdfPageView *view, const QElapsedTimer &clock)
{
    while (!pageDrawn(view) && clock.elapsed() < 30000)
        QTest::qWait(5);
    return clock.elapsed();
}

qint64 residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * sysconf(_SC_PAGESIZE) >> 20;
}

// The longest gap of a 10 ms timer while `work` runs the event loop.
template <typename Work>
qint64 longestGap(Work work)
{
    QElapsedTimer gaps;
    qint64 last = 0, longest = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, gaps.elapsed() - last);
        last = gaps.elapsed();
    });
    gaps.start();
    tick.start(10);
    work();
    return std::max(longest, gaps.elapsed() - last);
}

void openAndClose(const QString &folder, const QString &book)
{
    auto *reader = new frmReader(folder);
    reader->setAttribute(Qt::WA_DeleteOnClose);
    reader->show();
    reader->openBook(book, 1);
    QElapsedTimer clock;
    clock.start();
    while ((reader->isOpening() || !pageDrawn(reader->PageView)) && clock.elapsed() < 30000)
        QTest::qWait(5);
    reader->close();
    QTest::qWait(50); // the window and its worker go
}

void memoryFigures(const QString &book)
{
    const QString folder = QCoreApplication::applicationDirPath();
    openAndClose(folder, book);
    const qint64 first = residentMiB();
    for (int i = 1; i < 20; ++i)
        openAndClose(folder, book);
    std::printf("20 books opened and closed: packview %lld MiB after the first, %lld MiB after the 20th\n", first,
                residentMiB());

    QTemporaryDir hostile;
    const QString ebooks = hostile.filePath(QStringLiteral("ebooks"));
    QProcess script;
    script.start(QStringLiteral("python3"), {QStringLiteral(HOSTILE_BOOKS), ebooks});
    if (!script.waitForFinished(120000) || script.exitCode() != 0) {
        std::printf("hostile books: the script failed\n");
        return;
    }
    frmReader reader(hostile.path());
    reader.resize(900, 800);
    reader.show();
    QTest::qWaitForWindowExposed(&reader);
    const qint64 before = residentMiB();
    for (const char *name : {"loop", "textbomb", "manypages", "hugepage"}) {
        QElapsedTimer clock;
        qint64 took = 0;
        const qint64 gap = longestGap([&] {
            clock.start();
            reader.openBook(QDir(ebooks).filePath(QStringLiteral("%1.pdf").arg(QLatin1String(name))));
            // Shown with its first page drawn, or named.
            while (clock.elapsed() < 60000 && (reader.isOpening() || (reader.pageCount() > 0 && !pageDrawn(reader.PageView))))
                QTest::qWait(5);
            took = clock.elapsed();
        });
        std::printf("%s.pdf: %s after %lld ms, longest gap of a 10 ms timer %lld ms, packview %+lld MiB\n", name,
                    reader.pageCount() > 0 ? "shown" : qPrintable(reader.BookMessage->text()), took, gap,
                    residentMiB() - before);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    BookWorker::setProgram(QStringLiteral(PACKVIEW_PROGRAM));
    if (argc == 5 && QByteArray(argv[1]) == "--look") {
        auto *look = new frmReader(QString::fromLocal8Bit(argv[2]));
        look->show();
        look->mnuThumbnails->setChecked(true);
        look->openBook(QString::fromLocal8Bit(argv[3]), 0, {QString::fromLocal8Bit(argv[4])});
        QTimer::singleShot(30000, &app, &QApplication::quit);
        return app.exec();
    }
    const QString book = argc > 1 ? QString::fromLocal8Bit(argv[1]) : writeLongBook(2129);
    frmReader reader(QDir::tempPath());
    reader.resize(900, 800);
    reader.show();
    if (!QTest::qWaitForWindowExposed(&reader))
        return 1;

    QTest::qWait(500); // the reader's spare worker is up, as when the window has been open a moment
    QElapsedTimer clock;
    qint64 loaded = 0, pictured = 0;
    QObject::connect(&reader, &frmReader::bookOpened, [&] { loaded = clock.elapsed(); });
    const QMetaObject::Connection first = QObject::connect(reader.PageView, &PdfPageView::pictureCame, [&] {
        if (pictured == 0)
            pictured = clock.elapsed();
    });
    clock.start();
    reader.openBook(book, 1);
    const qint64 opened = untilDrawn(reader.PageView, clock);
    QObject::disconnect(first);
    std::printf("pages: %d\nopen to first page drawn: %lld ms (loaded by the worker after %lld ms, "
                "the first picture came after %lld ms)\n",
                reader.pageCount(), opened, loaded, pictured);

    QTest::qWait(500);
    reader.goToPage(1);
    QTest::qWait(300);
    clock.restart();
    reader.goToPage(std::min(1500, reader.pageCount()));
    QTest::qWait(0);
    const qint64 jumped = untilDrawn(reader.PageView, clock);
    std::printf("jump to page %d drawn: %lld ms\n", reader.currentPage(), jumped);

    for (const QString &text : {QStringLiteral("x"), QStringLiteral("index")}) {
        reader.goToPage(1);
        reader.closeFind();
        reader.openFind();
        QElapsedTimer gaps;
        qint64 last = 0, longest = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, gaps.elapsed() - last);
            last = gaps.elapsed();
        });
        gaps.start();
        tick.start(10);
        QTest::keyClicks(reader.FindText, text);
        clock.restart();
        while (!reader.FindCount->text().startsWith(QStringLiteral("1 of")) && clock.elapsed() < 60000)
            QTest::qWait(1);
        const qint64 first = clock.elapsed();
        while (reader.isFinding() && clock.elapsed() < 600000)
            QTest::qWait(5);
        std::printf("find \"%s\": first match %lld ms after typing stopped (the find waits %d ms for a pause), "
                    "all %s in %lld ms, longest gap of a 10 ms timer %lld ms\n",
                    qPrintable(text), first, frmReader::findDelay, qPrintable(reader.FindCount->text()),
                    clock.elapsed(), longest);
        tick.stop();
    }
    reader.close();
    memoryFigures(book);
    return 0;
}
