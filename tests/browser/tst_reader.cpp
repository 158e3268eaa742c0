// The eBook reader window: opening a book, turning pages from the keyboard,
// finding words, zoom, the table of contents, the last page read, and books
// that cannot be shown. Also the package's own eBooks against what their
// page states.

#include "BidiCheck.h"
#include "ProgramFolder.h"
#include "ReaderFixtures.h"
#include "SettingsStore.h"
#include "frmReader.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPdfBookmarkModel>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QSet>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>


class tst_Reader : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row, so a page remembered by one
    // cannot decide where the next one opens its book.
    void init() { clearStore(); }

    // Open, turn pages from the keyboard, find a word, and come back later
    // to the page last read.
    void readTurnFindReopen()
    {
        Folder folder;
        {
            auto reader = shownReader(folder.dir.path());
            QCOMPARE(reader->BookList->count(), 1);
            QVERIFY(openAndWait(*reader, folder.book()));
            QCOMPARE(reader->windowTitle(), QStringLiteral("Stars Tonight - Reader"));
            QTRY_COMPARE(reader->BookList->currentText(), QStringLiteral("Stars Tonight"));
            QCOMPARE(reader->pageCount(), 8);
            QCOMPARE(reader->currentPage(), 1);
            QCOMPARE(reader->PageCount->text(), QStringLiteral("of 8"));
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(reader->PageView));

            const auto key = [&](int code, Qt::KeyboardModifiers modifiers = {}) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key(code), modifiers);
            };
            key(Qt::Key_PageDown);
            QCOMPARE(reader->currentPage(), 2);
            key(Qt::Key_PageDown);
            key(Qt::Key_PageUp);
            QCOMPARE(reader->currentPage(), 2);
            key(Qt::Key_End);
            QCOMPARE(reader->currentPage(), 8);
            key(Qt::Key_PageDown); // stays on the last page
            QCOMPARE(reader->currentPage(), 8);
            key(Qt::Key_Home);
            QCOMPARE(reader->currentPage(), 1);
            QCOMPARE(reader->PageNumber->value(), 1);
            // Go to page: Ctrl+G, the number, Enter
            key(Qt::Key_G, Qt::ControlModifier);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(reader->PageNumber));
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("5"));
            key(Qt::Key_Return);
            QCOMPARE(reader->currentPage(), 5);
            QVERIFY(reader->StatusText->text().startsWith(QStringLiteral("Page 5 of 8")));

            // Find: Ctrl+F, typing, Enter for the next match, Shift+Enter back
            reader->PageView->setFocus();
            key(Qt::Key_F, Qt::ControlModifier);
            QVERIFY(reader->FindBar->isVisible());
            // The find bar takes its own height; the pages keep the rest.
            QTRY_COMPARE(reader->FindBar->height(), reader->FindBar->sizeHint().height());
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(reader->FindText));
            QTest::keyClicks(reader->FindText, QStringLiteral("quasar"));
            // Matches count in page order; the first shown is the first from page 5 on.
            QTRY_COMPARE(reader->FindCount->text(), QStringLiteral("2 of 3"));
            QCOMPARE(reader->currentPage(), 6);
            key(Qt::Key_Return);
            QCOMPARE(reader->FindCount->text(), QStringLiteral("3 of 3"));
            QCOMPARE(reader->currentPage(), 6);
            key(Qt::Key_Return);
            QCOMPARE(reader->FindCount->text(), QStringLiteral("1 of 3"));
            QCOMPARE(reader->currentPage(), 4);
            key(Qt::Key_Return, Qt::ShiftModifier);
            QCOMPARE(reader->FindCount->text(), QStringLiteral("3 of 3"));
            QCOMPARE(reader->currentPage(), 6);
            QTest::keyClicks(reader->FindText, QStringLiteral("x"));
            QTRY_COMPARE(reader->FindCount->text(), QStringLiteral("No matches"));
            QCOMPARE(reader->currentPage(), 6);
            // Escape closes the bar, then the window
            key(Qt::Key_Escape);
            QVERIFY(!reader->FindBar->isVisible());
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(reader->PageView));
            key(Qt::Key_PageUp);
            QCOMPARE(reader->currentPage(), 5);
            key(Qt::Key_Escape);
            QVERIFY(!reader->isVisible());
        }
        QCOMPARE(SettingsStore::lastPageRead(QStringLiteral("stars.pdf")), 5);
        auto again = shownReader(folder.dir.path());
        QVERIFY(openAndWait(*again, folder.book()));
        QCOMPARE(again->currentPage(), 5);
        // A page asked for wins over the page last read.
        QVERIFY(openAndWait(*again, folder.book(), 7));
        QCOMPARE(again->currentPage(), 7);
    }

    // Match case and Whole words narrow what find counts.
    void findOptions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<bool>("wholeWords");
        QTest::addColumn<int>("count"); // 0: no matches
        QTest::addColumn<int>("all"); // with neither option
        QTest::newRow("any case") << "quasar" << false << false << 3 << 3;
        QTest::newRow("lower case only") << "quasar" << true << false << 1 << 3;
        QTest::newRow("capitals only") << "QUASAR" << true << false << 1 << 3;
        QTest::newRow("part of a word") << "nigh" << false << false << 8 << 8;
        QTest::newRow("part of a word, whole words") << "nigh" << false << true << 0 << 8;
        QTest::newRow("a whole word") << "night" << false << true << 8 << 8;
        QTest::newRow("both") << "Quasar" << true << true << 1 << 3;
    }
    void findOptions()
    {
        QFETCH(QString, text);
        QFETCH(bool, matchCase);
        QFETCH(bool, wholeWords);
        QFETCH(int, count);
        QFETCH(int, all);
        Folder folder;
        auto reader = shownReader(folder.dir.path());
        QVERIFY(openAndWait(*reader, folder.book()));
        reader->openFind();
        if (matchCase)
            reader->FindMatchCase->click();
        if (wholeWords)
            reader->FindWholeWords->click();
        QTest::keyClicks(reader->FindText, text);
        if (count == 0)
            QTRY_COMPARE(reader->FindCount->text(), QStringLiteral("No matches"));
        else
            QTRY_COMPARE(reader->FindCount->text(), QStringLiteral("1 of %1").arg(count));
        // Turning the options off again counts every match of the text.
        if (matchCase)
            reader->FindMatchCase->click();
        if (wholeWords)
            reader->FindWholeWords->click();
        // The first shown is the first from the page shown on.
        QTRY_VERIFY(reader->FindCount->text().endsWith(QStringLiteral(" of %1").arg(all)));
    }

    // A book of two page sizes is laid out with each page's own, once the
    // worker has read them (the first page's size stands in until then).
    void pagesOfTwoSizes()
    {
        Folder folder;
        const QString book = folder.dir.filePath(QStringLiteral("ebooks/mixed.pdf"));
        {
            QPdfWriter pdf(book);
            pdf.setResolution(72);
            pdf.setPageSize(QPageSize(QPageSize::A5));
            QPainter painter(&pdf);
            painter.drawText(QPointF(40, 60), QStringLiteral("Upright."));
            pdf.setPageSize(QPageSize(QPageSize::A5));
            pdf.setPageOrientation(QPageLayout::Landscape);
            pdf.newPage();
            painter.drawText(QPointF(40, 60), QStringLiteral("Lying."));
        }
        auto reader = shownReader(folder.dir.path());
        QVERIFY(openAndWait(*reader, book));
        QCOMPARE(reader->pageCount(), 2);
        const auto tall = [&](int page) {
            const QRect geometry = reader->PageView->pageGeometries().value(page);
            return geometry.height() > geometry.width();
        };
        QVERIFY(tall(0));
        QTRY_VERIFY(!tall(1));
        QVERIFY(tall(0));
        QVERIFY(reader->PageView->pagePointSize(1).width() > reader->PageView->pagePointSize(1).height());
    }

    // Zoom keeps the page in view; fit page shows the whole page, fit width
    // the page's width.
    void zoomKeepsThePage()
    {
        Folder folder;
        auto reader = shownReader(folder.dir.path());
        QVERIFY(openAndWait(*reader, folder.book(), 3));
        QVERIFY(reader->mnuFitWidth->isChecked());
        const QRect viewport = reader->PageView->viewport()->rect();
        const QMargins margins = reader->PageView->documentMargins();
        QCOMPARE(reader->PageView->pageGeometries().at(2).width(), viewport.width() - margins.left() - margins.right());
        const qreal before = reader->PageView->effectiveZoom();
        reader->mnuZoomIn->trigger();
        QVERIFY(reader->PageView->effectiveZoom() > before);
        QCOMPARE(reader->currentPage(), 3);
        QVERIFY(!reader->mnuFitWidth->isChecked());
        reader->mnuZoomOut->trigger();
        reader->mnuZoomOut->trigger();
        QVERIFY(reader->PageView->effectiveZoom() < before);
        QCOMPARE(reader->currentPage(), 3);
        reader->mnuFitPage->trigger();
        QVERIFY(reader->mnuFitPage->isChecked());
        QVERIFY(reader->PageView->pageGeometries().at(2).height() <= viewport.height());
        QCOMPARE(reader->currentPage(), 3);
        reader->resize(reader->width() + 120, reader->height() + 80);
        QTRY_VERIFY(reader->PageView->viewport()->height() > viewport.height());
        QCOMPARE(reader->currentPage(), 3);
    }

    // A book that cannot be shown gets a message in the window; another
    // book opens afterwards as usual.
    void unreadableBookGetsAMessage_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file at all
        QTest::addColumn<QString>("says");
        QTest::newRow("not a PDF") << QByteArray("<html>a page</html>") << "damaged or is not a PDF file";
        QTest::newRow("damaged") << QByteArray("%PDF-1.4\n1 0 obj\n<< /Type /Catalog") << "damaged or is not a PDF file";
        QTest::newRow("empty") << QByteArray("") << "damaged or is not a PDF file";
        QTest::newRow("missing") << QByteArray() << "cannot be found";
    }
    void unreadableBookGetsAMessage()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, says);
        Folder folder;
        const QString bad = folder.dir.filePath(QStringLiteral("ebooks/bad.pdf"));
        if (!content.isNull()) {
            QFile file(bad);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        auto reader = shownReader(folder.dir.path());
        QVERIFY(!openAndWait(*reader, bad));
        QCOMPARE(reader->PageStack->currentWidget(), static_cast<QWidget *>(reader->BookMessage));
        QVERIFY2(withoutIsolates(reader->BookMessage->text()).contains(QStringLiteral("\u201Cbad.pdf\u201D"))
                     && reader->BookMessage->text().contains(says),
                 qPrintable(reader->BookMessage->text()));
        QCOMPARE(reader->pageCount(), 0);
        for (QAction *action : {reader->mnuNextPage, reader->mnuZoomIn, reader->mnuFindInBook})
            QVERIFY(!action->isEnabled());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown); // nothing to turn, nothing breaks
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(!reader->FindBar->isVisible());
        QVERIFY(openAndWait(*reader, folder.book()));
        QCOMPARE(reader->PageStack->currentWidget(), static_cast<QWidget *>(reader->PageView));
        QVERIFY(reader->mnuNextPage->isEnabled());
        QCOMPARE(reader->currentPage(), 1);
    }

    // The package's eBooks: real books, with the page counts that the
    // eBook Downloads page states, and a table of contents of their chapters.
    void packageBooksAsStated()
    {
        QFile page(corvane::programFile(QStringLiteral("d73251.dat")));
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(page.readAll());
        // Group 1 is the page count and group 2 the file name, so the page must state the count in
        // the paragraph just before the link. "12 pages, PDF</p>" followed by a download link to
        // ebooks/a.pdf gives 12 and a.pdf.
        static const QRegularExpression item(
            QStringLiteral("(\\d+) pages[^<]*</p>\\s*<p class=\"download\"><a href=\"ebooks/([^\"]+)\""));
        const QStringList books = QDir(corvane::programFile(QStringLiteral("ebooks")))
                                      .entryList({QStringLiteral("*.pdf")}, QDir::Files);
        QStringList stated;
        // If the page's markup changes and nothing matches, this loop checks nothing, but `stated`
        // stays empty and the comparison with the folder fails.
        for (const QRegularExpressionMatch &match : item.globalMatch(html)) {
            stated << match.captured(2);
            QPdfDocument book;
            QCOMPARE(book.load(corvane::programFile(QStringLiteral("ebooks/") + match.captured(2))),
                     QPdfDocument::Error::None);
            QCOMPARE(book.pageCount(), match.captured(1).toInt());
            qsizetype words = 0;
            // Counts what stands between white space, so a book made of pictures without text
            // would fall short of the limit.
            for (int i = 0; i < book.pageCount(); ++i)
                words += book.getAllText(i).text().split(QRegularExpression(QStringLiteral("\\s+")),
                                                         Qt::SkipEmptyParts).size();
            QVERIFY2(words >= 2500, qPrintable(QStringLiteral("%1: %2 words").arg(match.captured(2)).arg(words)));

            // The contents list the chapters as the source names them.
            QFile source(QStringLiteral(EBOOK_SOURCES "/") + QFileInfo(match.captured(2)).completeBaseName()
                         + QStringLiteral(".md"));
            // Each book needs a source of the same base name; a PDF without one fails here.
            QVERIFY(source.open(QIODevice::ReadOnly));
            QStringList chapters;
            // Only second-level headings count: "### " does not begin with "## ", since its third
            // character is another #. The line "## The *first* hour" becomes "The first hour", as
            // emphasis marks do not appear in the contents.
            for (const QString &line : QString::fromUtf8(source.readAll()).split(QLatin1Char('\n')))
                if (line.startsWith(QLatin1String("## ")))
                    chapters << line.mid(3).trimmed().remove(QLatin1Char('*'));
            QPdfBookmarkModel contents;
            contents.setDocument(&book);
            QStringList listed;
            // Reads the top level alone, which is where the chapters are; comparing lists checks
            // their order too.
            for (int row = 0; row < contents.rowCount(); ++row)
                listed << contents.index(row, 0).data(int(QPdfBookmarkModel::Role::Title)).toString();
            QCOMPARE(listed, chapters);
        }
        // The page may list the books in an order of its own, while the folder is read by name.
        // Equal lists mean that no book is missing on either side and none is offered twice.
        stated.sort();
        QCOMPARE(stated, books);
    }

    // The package's eBooks are set like books: nothing of a page drawn
    // outside it, no word broken, no heading last on its page.
    void packageBooksSetLikeBooks()
    {
        // Runs of letters only: digits, hyphens and punctuation separate words, so a page number
        // is not a word. A word hyphenated at a line end falls into two pieces, and a piece that
        // is no word of the source fails.
        static const QRegularExpression word(QStringLiteral("\\p{L}+"));
        const QStringList books = QDir(corvane::programFile(QStringLiteral("ebooks")))
                                      .entryList({QStringLiteral("*.pdf")}, QDir::Files);
        QVERIFY(books.size() >= 4);
        for (const QString &name : books) {
            QFile source(QStringLiteral(EBOOK_SOURCES "/") + QFileInfo(name).completeBaseName() + QStringLiteral(".md"));
            QVERIFY(source.open(QIODevice::ReadOnly));
            // All words of the source in lower case, so that a heading set in capitals still
            // matches.
            QSet<QString> written;
            for (const QRegularExpressionMatch &match : word.globalMatch(QString::fromUtf8(source.readAll())))
                written.insert(match.captured().toLower());
            QPdfDocument book;
            QCOMPARE(book.load(corvane::programFile(QStringLiteral("ebooks/") + name)), QPdfDocument::Error::None);
            for (int page = 0; page < book.pageCount(); ++page) {
                const QString where = QStringLiteral("%1 page %2").arg(name).arg(page + 1);
                const QPdfSelection text = book.getAllText(page);
                const QRectF sheet(QPointF(0, 0), book.pagePointSize(page));
                // Asks first about the box round all the text and goes through the characters only
                // when it sticks out. Half a point is allowed on each side, so rounding does not
                // count as text off the page.
                if (!sheet.adjusted(-0.5, -0.5, 0.5, 0.5).contains(text.boundingRectangle())) {
                    // Only spaces may lie outside (pdfium places some at the line before).
                    for (qsizetype i = 0; i < text.text().size(); ++i) {
                        const QRectF at = book.getSelectionAtIndex(page, int(i), 1).boundingRectangle();
                        // The message quotes up to 10 characters before the stray one; the start
                        // is held at 0 when it is nearer than that to the beginning.
                        QVERIFY2(text.text().at(i).isSpace() || sheet.adjusted(-0.5, -0.5, 0.5, 0.5).contains(at),
                                 qPrintable(where + QStringLiteral(": \u201C%1\u201D at %2")
                                                        .arg(text.text().mid(std::max<qsizetype>(0, i - 10), 20))
                                                        .arg(at.top())));
                    }
                }
                // Applies to all text found on the page, so a word that the layout adds by itself
                // must occur in the source as well.
                for (const QRegularExpressionMatch &match : word.globalMatch(text.text()))
                    QVERIFY2(written.contains(match.captured().toLower()),
                             qPrintable(where + QStringLiteral(": ") + match.captured()));
            }
            // Each heading has text after it on its page (more than the page number).
            QPdfBookmarkModel contents;
            contents.setDocument(&book);
            QList<QModelIndex> entries;
            for (int row = 0; row < contents.rowCount(); ++row) {
                entries << contents.index(row, 0);
                for (int child = 0; child < contents.rowCount(entries.last()); ++child)
                    entries << contents.index(child, 0, contents.index(row, 0));
            }
            // Without entries the loop below would pass without having checked anything.
            QVERIFY(!entries.isEmpty());
            for (const QModelIndex &entry : std::as_const(entries)) {
                // The model counts pages from 0, as getAllText() does; only the message adds 1.
                const int page = entry.data(int(QPdfBookmarkModel::Role::Page)).toInt();
                const QString heading = entry.data(int(QPdfBookmarkModel::Role::Title)).toString();
                // Line breaks become single spaces, so a heading set over two lines is still found
                // as one string.
                const QString text = book.getAllText(page).text().simplified();
                const qsizetype at = text.indexOf(heading);
                QVERIFY2(at >= 0, qPrintable(heading));
                QVERIFY2(text.mid(at + heading.size()).count(word) >= 5,
                         qPrintable(QStringLiteral("%1: \u201C%2\u201D ends page %3").arg(name, heading).arg(page + 1)));
            }
        }
    }

    // The table of contents opens a chapter at its page.
    void contentsOpenChapters()
    {
        auto reader = shownReader(corvane::programFolder());
        QVERIFY(openAndWait(*reader, corvane::programFile(QStringLiteral("ebooks/money-habits-that-last.pdf"))));
        QVERIFY(reader->ContentsTree->isVisible());
        QVERIFY(reader->mnuContents->isChecked());
        QAbstractItemModel *contents = reader->ContentsTree->model();
        QVERIFY(contents->rowCount() >= 5);
        const QModelIndex last = contents->index(contents->rowCount() - 1, 0);
        const int page = last.data(int(QPdfBookmarkModel::Role::Page)).toInt() + 1;
        QVERIFY(page > 1);
        reader->ContentsTree->setFocus();
        reader->ContentsTree->setCurrentIndex(last);
        QTest::keyClick(reader->ContentsTree, Qt::Key_Return);
        QCOMPARE(reader->currentPage(), page);
        reader->mnuContents->trigger();
        QVERIFY(!reader->ContentsTree->isVisible());
    }
};

// The windows under test are widgets, so this main function creates a full QApplication and needs
// a usable platform.
QTEST_MAIN(tst_Reader)
#include "tst_reader.moc"
