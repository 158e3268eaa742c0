// Links inside a book, through the real reader window: a click on a cross
// reference goes to its heading and Alt+Left comes back, the keyboard moves
// over the links and follows them, web and mail links go to the system (and
// nothing else does), and a click beside a link does nothing.

#include "BidiCheck.h"
#include "BookLinkReader.h"
#include "ProgramFolder.h"
#include "ReaderFixtures.h"
#include "UrlRecorder.h"
#include "frmReader.h"

#include <QAction>
#include <QLabel>
#include <QPdfBookmarkModel>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>

namespace {

// A PDF of two 400 x 600 pt pages (objects 3 and 4); the first page's
// annotations are `annotations` (objects from 5 on), `catalog` is added to
// the catalog.
QByteArray pdfWithLinks(const QList<QByteArray> &annotations, const QByteArray &catalog = {})
{
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R " + catalog + " >>",
                              "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"};
    QByteArray refs;
    for (qsizetype i = 0; i < annotations.size(); ++i)
        refs += QByteArray::number(5 + i) + " 0 R ";
    objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 600] /Annots [" + refs + "] >>"
            << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 600] >>";
    objects << annotations;
    QByteArray out = "%PDF-1.7\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

QByteArray linkAt(const QByteArray &rect, const QByteArray &rest)
{
    return "<< /Type /Annot /Subtype /Link /Rect [" + rect + "] " + rest + " >>";
}

const QString homeOffice = QStringLiteral("ebooks/home-office-handbook.pdf");

// The page (0-based) whose text holds `text`; -1 when none.
int pageWith(QPdfDocument *book, const QString &text)
{
    for (int page = 0; page < book->pageCount(); ++page)
        if (book->getAllText(page).text().simplified().contains(text))
            return page;
    return -1;
}

// Where the heading of the contents entry `title` lies: its page and top.
std::pair<int, QPointF> headingPlace(QPdfDocument *book, const QString &title)
{
    QPdfBookmarkModel contents;
    contents.setDocument(book);
    QList<QModelIndex> entries;
    for (int row = 0; row < contents.rowCount(); ++row) {
        entries << contents.index(row, 0);
        for (int child = 0; child < contents.rowCount(entries.last()); ++child)
            entries << contents.index(child, 0, entries.last());
    }
    for (const QModelIndex &entry : std::as_const(entries))
        if (entry.data(int(QPdfBookmarkModel::Role::Title)).toString() == title)
            return {entry.data(int(QPdfBookmarkModel::Role::Page)).toInt(),
                    entry.data(int(QPdfBookmarkModel::Role::Location)).toPointF()};
    return {-1, {}};
}

// A point on the page, in points, as the view shows it now (viewport pixels).
QPoint inView(frmReader &reader, int page, const QPointF &point)
{
    const QRect geometry = reader.PageView->pageGeometries().at(page);
    const qreal scale = geometry.width() / loadedCopy(reader)->pagePointSize(page).width();
    const QPointF area = QPointF(geometry.topLeft()) + point * scale;
    return (area - QPointF(reader.PageView->horizontalScrollBar()->value(),
                           reader.PageView->verticalScrollBar()->value()))
        .toPoint();
}

// Shows the page whose text holds `sentence` and returns where its first
// link to a heading on page `target` lies in the view, once checked to be
// over `words`; an empty rectangle when there is none.
QRect showLink(frmReader &reader, const QString &sentence, int target, const QString &words)
{
    QPdfDocument *book = loadedCopy(reader);
    const int page = pageWith(book, sentence);
    if (page < 0)
        return {};
    reader.goToPage(page + 1);
    if (!QTest::qWaitFor([&] { return !reader.PageView->linksInView().isEmpty(); })) // read on their own thread
        return {};
    for (const BookLinks::Link &link : reader.PageView->linksInView()) {
        if (link.page != target)
            continue;
        // The link lies over its words, as Qt's PDF library reads the page.
        const QRectF area = link.area.adjusted(1, 2, -1, -2);
        const QString under = book->getSelection(page, area.topLeft(), area.bottomRight()).text();
        if (!under.contains(words)) {
            qWarning("the link is over \"%s\"", qPrintable(under));
            return {};
        }
        QScrollBar *scroll = reader.PageView->verticalScrollBar();
        scroll->setValue(scroll->value() + reader.PageView->linkRect(link).center().y()
                         - reader.PageView->viewport()->height() / 2);
        return reader.PageView->linkRect(link);
    }
    return {};
}

// Whether the heading of contents entry `title` is shown at the top of the
// view, as a link to it shows it.
bool headingOnTop(frmReader &reader, const QString &title)
{
    const auto [page, top] = headingPlace(loadedCopy(reader), title);
    const int y = page < 0 ? -1 : inView(reader, page, top).y();
    if (y < 0 || y > reader.PageView->viewport()->height() / 3) {
        qWarning("%s is at %d in the view", qPrintable(title), y);
        return false;
    }
    return true;
}

} // namespace

class tst_ReaderLinks : public QObject
{
    Q_OBJECT

private slots:
    // What the book's worker reads of link annotations: the area (in points
    // from the page's top-left), where the link leads, and nothing for
    // links that lead nowhere a reader can follow.
    void linkAnnotationsRead_data()
    {
        QTest::addColumn<QList<QByteArray>>("annotations");
        QTest::addColumn<QByteArray>("catalog");
        QTest::addColumn<QString>("expected"); // each link: area; page; place; address
        const QByteArray area = "50 500 150 520";
        QTest::newRow("web address") << QList<QByteArray>{linkAt(area, "/A << /S /URI /URI (https://example.org/a) >>")}
                                     << QByteArray() << "50,80 100x20; -1; -1,-1; https://example.org/a";
        QTest::newRow("page and place") << QList<QByteArray>{linkAt(area, "/Dest [4 0 R /XYZ 30 400 0]")} << QByteArray()
                                        << "50,80 100x20; 1; 30,200; ";
        QTest::newRow("top only") << QList<QByteArray>{linkAt(area, "/Dest [4 0 R /FitH 450]")} << QByteArray()
                                  << "50,80 100x20; 1; 0,150; ";
        QTest::newRow("no place") << QList<QByteArray>{linkAt(area, "/Dest [4 0 R /Fit]")} << QByteArray()
                                  << "50,80 100x20; 1; -1,-1; ";
        QTest::newRow("corners the other way") << QList<QByteArray>{linkAt("150 520 50 500", "/Dest [4 0 R /Fit]")}
                                               << QByteArray() << "50,80 100x20; 1; -1,-1; ";
        QTest::newRow("go-to action by name in the name tree")
            << QList<QByteArray>{linkAt(area, "/A << /S /GoTo /D (chapter) >>")}
            << QByteArray("/Names << /Dests << /Names [(chapter) [4 0 R /XYZ 0 600 0]] >> >>") << "50,80 100x20; 1; 0,0; ";
        QTest::newRow("name in the catalog's dests")
            << QList<QByteArray>{linkAt(area, "/Dest /there")} << QByteArray("/Dests << /there << /D [3 0 R /Fit] >> >>")
            << "50,80 100x20; 0; -1,-1; ";
        QTest::newRow("names that lead to each other")
            << QList<QByteArray>{linkAt(area, "/Dest /a")} << QByteArray("/Dests << /a /b /b /a >>") << "";
        QTest::newRow("a name for nothing") << QList<QByteArray>{linkAt(area, "/Dest /none")} << QByteArray() << "";
        QTest::newRow("to an object that is no page")
            << QList<QByteArray>{linkAt(area, "/Dest [2 0 R /Fit]")} << QByteArray() << "";
        QTest::newRow("another file") << QList<QByteArray>{linkAt(area, "/A << /S /GoToR /F (other.pdf) /D [0 /Fit] >>")}
                                      << QByteArray() << "";
        QTest::newRow("two links, the second empty")
            << QList<QByteArray>{linkAt(area, "/Dest [4 0 R /Fit]"), linkAt("50 50 50 50", "/Dest [4 0 R /Fit]")}
            << QByteArray() << "50,80 100x20; 1; -1,-1; ";
    }
    void linkAnnotationsRead()
    {
        QFETCH(QList<QByteArray>, annotations);
        QFETCH(QByteArray, catalog);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("links.pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pdfWithLinks(annotations, catalog));
        file.close();
        BookLinkReader reader(path);
        QStringList found;
        for (const BookWorker::Link &link : reader.linksOf(0))
            found << QStringLiteral("%1,%2 %3x%4; %5; %6,%7; %8")
                         .arg(link.area.left())
                         .arg(link.area.top())
                         .arg(link.area.width())
                         .arg(link.area.height())
                         .arg(link.page)
                         .arg(link.place.x())
                         .arg(link.place.y())
                         .arg(link.address);
        QCOMPARE(found.join(QLatin1Char('|')), expected);
        QVERIFY(reader.linksOf(1).isEmpty());
        QVERIFY(reader.linksOf(2).isEmpty()); // past the last page
    }

    void init() { clearStore(); }

    // A cross reference: a hand over it, its target in the status bar, a
    // click shows the heading at the top of the view; Alt+Left returns to
    // the very place, Alt+Right goes again.
    void clickFollowsAndBackReturns()
    {
        auto reader = shownReader(corvane::programFolder());
        QVERIFY(openAndWait(*reader, corvane::programFile(homeOffice), 1));
        QVERIFY(!reader->mnuBack->isEnabled());
        const QString heading = QStringLiteral("4. A working day with a beginning and an end");
        const int target = headingPlace(loadedCopy(*reader), heading).first;
        QVERIFY(target >= 0);
        const QRect area = showLink(*reader, QStringLiteral("Then set the day's limits again"), target, QStringLiteral("working"));
        QVERIFY(!area.isEmpty());
        const QPoint link = area.center();
        const int from = reader->currentPage();
        QVERIFY(from != target + 1);
        const PdfPageView::Place before = reader->PageView->place();
        QWidget *pages = reader->PageView->viewport();
        QTest::mouseMove(pages, link);
        QTRY_COMPARE(pages->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(reader->StatusText->text(), QStringLiteral("Link to page %1").arg(target + 1));

        QTest::mouseClick(pages, Qt::LeftButton, {}, link);
        QVERIFY(headingOnTop(*reader, heading));
        QVERIFY(reader->mnuBack->isEnabled());

        QTest::keyClick(reader->PageView, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(reader->currentPage(), from);
        QCOMPARE(reader->PageView->place().page, before.page);
        QVERIFY(qAbs(reader->PageView->place().within - before.within) < 0.01);
        QVERIFY(!reader->mnuBack->isEnabled());
        QVERIFY(reader->mnuForward->isEnabled());
        QTest::keyClick(reader->PageView, Qt::Key_Right, Qt::AltModifier);
        QVERIFY(headingOnTop(*reader, heading));
        QTest::keyClick(reader->PageView, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(reader->currentPage(), from);
        // The mouse's back and forward buttons do the same.
        QTest::mouseClick(pages, Qt::ForwardButton, {}, link);
        QVERIFY(headingOnTop(*reader, heading));
        QTest::mouseClick(pages, Qt::BackButton, {}, link);
        QCOMPARE(reader->currentPage(), from);
    }

    // A click beside the links, or a drag that selects a link's words,
    // follows nothing.
    void noLinkNothingHappens()
    {
        UrlRecorder system;
        system.install({QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto")});
        auto reader = shownReader(corvane::programFolder());
        QVERIFY(openAndWait(*reader, corvane::programFile(homeOffice), 1));
        const int target = headingPlace(loadedCopy(*reader), QStringLiteral("4. A working day with a beginning and an end")).first;
        const QRect area = showLink(*reader, QStringLiteral("Then set the day's limits again"), target, QStringLiteral("working"));
        QVERIFY(!area.isEmpty());
        const QPoint link = area.center();
        // Three lines below: the paragraph's text, no link.
        const QPoint plain = link + QPoint(0, 3 * area.height());
        const int page = reader->currentPage();
        const PdfPageView::Place place = reader->PageView->place();
        QWidget *pages = reader->PageView->viewport();
        QTest::mouseMove(pages, plain);
        QTest::mouseClick(pages, Qt::LeftButton, {}, plain);
        QVERIFY(pages->cursor().shape() != Qt::PointingHandCursor);
        QCOMPARE(reader->currentPage(), page);
        QVERIFY(qAbs(reader->PageView->place().within - place.within) < 0.01);
        QVERIFY(!reader->mnuBack->isEnabled());
        // A drag over the link's words selects them and follows nothing.
        const QPoint end = link + QPoint(area.width() / 3, 0);
        QTest::mousePress(pages, Qt::LeftButton, {}, link - QPoint(area.width() / 3, 0));
        QTest::mouseMove(pages, end);
        QTest::mouseRelease(pages, Qt::LeftButton, {}, end);
        QTRY_VERIFY(!reader->PageView->selectedText().isEmpty());
        QCOMPARE(reader->currentPage(), page);
        QVERIFY(!reader->mnuBack->isEnabled());
        QVERIFY(system.opened.isEmpty());
    }

    // Tab and Shift+Tab move a focus frame over the links of the page in
    // view, the status bar names each target, Enter follows; after the last
    // link Tab leaves the pages. Web and mail links go to the system.
    void keyboardFollows()
    {
        UrlRecorder system;
        system.install({QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto")});
        auto reader = shownReader(corvane::programFolder());
        QVERIFY(openAndWait(*reader, corvane::programFile(homeOffice), 1));
        QPdfDocument *book = loadedCopy(*reader);
        const int last = reader->pageCount();
        QCOMPARE(pageWith(book, QStringLiteral("Questions are welcome at")), last - 1);
        const int backups = headingPlace(book, QStringLiteral("Backups")).first;
        QVERIFY(backups >= 0);
        reader->goToPage(last);
        reader->PageView->setFocus();
        QTRY_VERIFY(reader->PageView->linksInView().size() >= 3);
        const auto tab = [&](Qt::KeyboardModifiers modifiers = {}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
        };

        // The links in reading order: the cross reference first.
        tab();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(reader->PageView));
        QCOMPARE(reader->PageView->focusedLink().page, backups);
        QCOMPARE(reader->StatusText->text(), QStringLiteral("Link to page %1").arg(backups + 1));
        QTest::keyClick(reader->PageView, Qt::Key_Return);
        QVERIFY(headingOnTop(*reader, QStringLiteral("Backups")));
        QTest::keyClick(reader->PageView, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(reader->currentPage(), last);

        // On to the mail and web links; Enter hands them to the system.
        struct Expected {
            QString status;
            QUrl opened;
        };
        const QList<Expected> outside = {
            {QStringLiteral("Write to support@corvane-ebooks.example"), QUrl(QStringLiteral("mailto:support@corvane-ebooks.example"))},
            {QStringLiteral("Open https://www.corvane-ebooks.example/members/downloads/ebooks/ in the web browser"),
             QUrl(QStringLiteral("https://www.corvane-ebooks.example/members/downloads/ebooks/"))},
        };
        tab();
        QCOMPARE(reader->PageView->focusedLink().page, backups); // the list starts again after the jump
        // Each link is one stop, though both run over two lines.
        for (const Expected &expected : outside) {
            tab();
            QCOMPARE(QUrl(reader->PageView->focusedLink().address), expected.opened);
            QCOMPARE(withoutIsolates(reader->StatusText->text()), expected.status);
            QTest::keyClick(reader->PageView, Qt::Key_Enter);
            QCOMPARE(system.opened.value(system.opened.size() - 1), expected.opened);
            QCOMPARE(reader->currentPage(), last);
        }
        QCOMPARE(system.opened.size(), 2);
        // Shift+Tab goes back; past the last link, Tab leaves the pages.
        tab(Qt::ShiftModifier);
        QCOMPARE(QUrl(reader->PageView->focusedLink().address), outside.first().opened);
        tab();
        tab();
        QVERIFY(QApplication::focusWidget() != reader->PageView);
        QVERIFY(!reader->PageView->focusedLink().isValid());
        QVERIFY(reader->StatusText->text().startsWith(QStringLiteral("Page %1 of").arg(last)));
    }

    // A book's links that lead to files or programs are not followed: the
    // status bar says so and the system is not asked. A mail link attaches
    // no file; a long address does not widen the status bar.
    void onlyWebAndMailLeaveTheBook_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("opened"); // empty: none
        QTest::newRow("web") << "https://books.example/more" << "https://books.example/more";
        QTest::newRow("mail") << "mailto:reader@books.example" << "mailto:reader@books.example";
        QTest::newRow("mail with a file") << "mailto:reader@books.example?subject=Hi&Attach=/etc/passwd"
                                          << "mailto:reader@books.example?subject=Hi";
        QTest::newRow("long") << "https://books.example/" + QString(5000, QLatin1Char('a'))
                              << "https://books.example/" + QString(5000, QLatin1Char('a'));
        QTest::newRow("file") << "file:///etc/passwd" << QString();
        QTest::newRow("program") << "javascript:alert(1)" << QString();
        QTest::newRow("no scheme") << "books.example/more" << QString();
    }
    void onlyWebAndMailLeaveTheBook()
    {
        QFETCH(QString, address);
        QFETCH(QString, opened);
        const bool opens = !opened.isEmpty();
        UrlRecorder system;
        system.install({QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"),
                        QStringLiteral("file"), QStringLiteral("javascript")});
        Folder folder;
        // Qt's PDF writer makes a text's anchor an address link.
        const QString book = folder.dir.filePath(QStringLiteral("ebooks/linked.pdf"));
        {
            QPdfWriter pdf(book);
            pdf.setPageSize(QPageSize(QPageSize::A5));
            pdf.setResolution(96);
            QTextDocument text;
            text.setHtml(QStringLiteral("<p style='font-size:40pt'><a href=\"%1\">Read more</a></p>").arg(address.toHtmlEscaped()));
            text.setPageSize(QSizeF(pdf.width(), pdf.height()));
            QPainter painter(&pdf);
            text.drawContents(&painter);
        }
        auto reader = shownReader(folder.dir.path());
        QVERIFY(openAndWait(*reader, book));
        reader->PageView->setFocus();
        QTRY_COMPARE(reader->PageView->linksInView().size(), 1);
        QCOMPARE(reader->PageView->linksInView().first().address, address);
        QTest::keyClick(reader->PageView, Qt::Key_Tab);
        QTest::keyClick(reader->PageView, Qt::Key_Return);
        QCOMPARE(system.opened, opens ? QList<QUrl>{QUrl(opened)} : QList<QUrl>{});
        QVERIFY(reader->StatusText->text().size() < 300);
        if (!opens)
            QVERIFY2(withoutIsolates(reader->StatusText->text()).contains(QStringLiteral("not followed")),
                     qPrintable(reader->StatusText->text()));
        // The mouse does the same.
        const QRect link = reader->PageView->linkRect(reader->PageView->linksInView().first());
        QVERIFY(!link.isEmpty());
        QTest::mouseClick(reader->PageView->viewport(), Qt::LeftButton, {}, link.center());
        QCOMPARE(system.opened.size(), opens ? 2 : 0);
    }
};

QTEST_MAIN(tst_ReaderLinks)
#include "tst_reader_links.moc"
