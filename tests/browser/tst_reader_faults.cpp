// The reader against what once went wrong: a find that held the window, a
// book replaced while open, names that read as something else, Escape in the
// book list, a search hit without its words, the book reopened, contents
// entries, the book list, and the zoom the status bar states.

#include "BidiCheck.h"
#include "BookPrinter.h"
#include "BookWorker.h"
#include "ProgramFolder.h"
#include "ReaderFixtures.h"
#include "BookThumbnails.h"
#include "SettingsStore.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QPdfBookmarkModel>
#include <QPdfDocument>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QWheelEvent>
#include <QTreeView>

namespace {

// A long book in which `e` is everywhere and `zebra` on every tenth page.
QString longBook(const QTemporaryDir &dir, int pages)
{
    const QString path = dir.filePath(QStringLiteral("ebooks/long.pdf"));
    QStringList texts;
    for (int page = 1; page <= pages; ++page) {
        QString text;
        for (int line = 0; line < 30; ++line)
            text += QStringLiteral("The evening breeze meets the empty street here. ");
        if (page % 10 == 0)
            text += QStringLiteral("A zebra.");
        texts << text;
    }
    writeBook(path, QStringLiteral("Long Evenings"), texts);
    return path;
}

// The page's ink is there: some dark pixels on white.
bool inked(const QImage &page)
{
    int dark = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            dark += qGray(page.pixel(x, y)) < 128;
    return dark > 50;
}

} // namespace

class tst_ReaderFaults : public QObject
{
    Q_OBJECT

private slots:
    void init() { clearStore(); }

    // A letter found everywhere in a long book: the window keeps running
    // while the book is read, the first match shows and the count grows; a
    // new text stops the old find, and typing waits for a pause.
    void findNeverHoldsTheWindow()
    {
        Folder folder;
        const QString book = longBook(folder.dir, 120);
        auto reader = shownReader(folder.dir.path());
        QVERIFY(openAndWait(*reader, book, 5));
        QTest::keyClick(reader->PageView, Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(reader->FindText, QStringLiteral("e"));
        QVERIFY(!reader->isFinding()); // not before typing pauses

        int ticks = 0;
        QTimer clock;
        connect(&clock, &QTimer::timeout, this, [&ticks] { ++ticks; });
        clock.start(10);
        // "K of N…": K is 1 until the pages before the one shown are read.
        static const QRegularExpression partial(QStringLiteral("^\\d+ of (\\d+)\u2026$"));
        QTRY_VERIFY_WITH_TIMEOUT(partial.match(reader->FindCount->text()).hasMatch(), 20000);
        QCOMPARE(reader->currentPage(), 5); // the first match from the page shown
        const int firstCount = partial.match(reader->FindCount->text()).captured(1).toInt();
        // The window's own timer goes on ticking while the find reads on, and
        // the count grows.
        const int ticksThen = ticks;
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= ticksThen + 10, 20000);
        // Still counting ("K of N…") or, on a quick run, done ("K of N"). K
        // grows too once the pages before the one shown are read: their
        // matches come first in the book.
        static const QRegularExpression count(QStringLiteral("^\\d+ of (\\d+)\u2026?$"));
        const auto counted = [&] { return count.match(reader->FindCount->text()).captured(1).toInt(); };
        QTRY_VERIFY_WITH_TIMEOUT(counted() > firstCount, 20000);
        // Turning pages works meanwhile.
        QTest::keyClick(reader->PageView, Qt::Key_PageDown);
        QCOMPARE(reader->currentPage(), 6);

        // A new text stops that find: only its own matches are counted.
        reader->FindText->selectAll();
        QTest::keyClicks(reader->FindText, QStringLiteral("zebra"));
        QVERIFY(!reader->isFinding());
        QTRY_COMPARE_WITH_TIMEOUT(reader->FindCount->text(), QStringLiteral("1 of 12"), 20000);
        QCOMPARE(reader->currentPage(), 10);
        QCOMPARE(reader->PageView->marks().size(), 12);
        QTest::keyClick(reader->FindText, Qt::Key_Return);
        QCOMPARE(reader->currentPage(), 20);
    }

    // A book replaced on disk while open shows the new content, and says so.
    void bookReplacedWhileOpen_data()
    {
        QTest::addColumn<bool>("byRename");
        QTest::newRow("overwritten in place") << false;
        QTest::newRow("replaced by rename") << true;
    }
    void bookReplacedWhileOpen()
    {
        QFETCH(bool, byRename);
        Folder folder;
        auto reader = shownReader(folder.dir.path());
        QVERIFY(openAndWait(*reader, folder.book(), 2));
        const QString next = folder.dir.filePath(QStringLiteral("next.pdf"));
        writeBook(next, QStringLiteral("Moon Notes"), {QStringLiteral("The moon."), QStringLiteral("Its seas."),
                                                        QStringLiteral("Its craters.")});
        if (byRename) {
            QVERIFY(QFile::rename(next, folder.book()) || (QFile::remove(folder.book()) && QFile::rename(next, folder.book())));
        } else {
            QFile source(next);
            QVERIFY(source.open(QIODevice::ReadOnly));
            QFile target(folder.book());
            QVERIFY(target.open(QIODevice::ReadWrite | QIODevice::Truncate));
            target.write(source.readAll());
        }
        QTRY_COMPARE_WITH_TIMEOUT(reader->pageCount(), 3, 10000);
        QCOMPARE(reader->windowTitle(), QStringLiteral("Moon Notes - Reader"));
        QCOMPARE(reader->currentPage(), 2);
        QVERIFY2(reader->StatusText->text().contains(QStringLiteral("changed on disk")),
                 qPrintable(reader->StatusText->text()));
        // The new content is what find reads.
        reader->openFind();
        QTest::keyClicks(reader->FindText, QStringLiteral("craters"));
        QTRY_COMPARE_WITH_TIMEOUT(reader->FindCount->text(), QStringLiteral("1 of 1"), 10000);
        QCOMPARE(reader->currentPage(), 3);
        // A second change is noticed as well.
        writeBook(next, QStringLiteral("Sun Notes"), {QStringLiteral("The sun.")});
        QFile::remove(folder.book());
        QVERIFY(QFile::rename(next, folder.book()));
        QTRY_COMPARE_WITH_TIMEOUT(reader->pageCount(), 1, 10000);
    }

    // A name with a right-to-left override reads as written: escaped in the
    // list and the title, isolated in sentences.
    void namesCannotMislead()
    {
        Folder folder;
        const QString name = QStringLiteral("bad report\u202Eexe.pdf");
        const QString bad = folder.dir.filePath(QStringLiteral("ebooks/") + name);
        {
            QFile file(bad);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a book");
        }
        auto reader = shownReader(folder.dir.path());
        QCOMPARE(reader->BookList->count(), 2);
        QCOMPARE(reader->BookList->itemText(0), QStringLiteral("bad report<U+202E>exe.pdf"));
        QVERIFY(!openAndWait(*reader, bad));
        for (const QString &text : {reader->BookMessage->text(), reader->StatusText->text()}) {
            QVERIFY2(!withoutIsolates(text).contains(QChar(0x202E)), qPrintable(text));
            QVERIFY2(readsLeftToRight(text, reader->font(), {QStringLiteral("bad report"), QStringLiteral("exe.pdf"),
                                                            QStringLiteral("cannot be shown")}),
                     qPrintable(text));
        }
        QVERIFY(!reader->windowTitle().contains(QChar(0x202E)));
        QVERIFY(reader->windowTitle().contains(QStringLiteral("<U+202E>")));
    }

    // Escape in the go-to-page box leaves the box, the page as it was, and
    // the reader stays open.
    void escapeInPageBoxLeavesTheBox()
    {
        Folder folder;
        auto reader = shownReader(folder.dir.path());
        QVERIFY(openAndWait(*reader, folder.book(), 3));
        QTest::keyClick(reader->PageView, Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(reader->PageNumber));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(reader->isVisible());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(reader->PageView));
        QCOMPARE(reader->currentPage(), 3);
        QCOMPARE(reader->PageNumber->value(), 3);
    }

    // A book locked with a password asks for it, again after a wrong one,
    // and opens with the right one; the window goes on meanwhile.
    void lockedBookAsksForItsPassword()
    {
        Folder folder;
        const QString locked = folder.dir.filePath(QStringLiteral("ebooks/locked.pdf"));
        QProcess qpdf;
        qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--encrypt"), QStringLiteral("secret"), QStringLiteral("secret"),
                                           QStringLiteral("256"), QStringLiteral("--"), folder.book(), locked});
        QVERIFY(qpdf.waitForFinished(30000));
        QCOMPARE(qpdf.exitCode(), 0);
        auto reader = shownReader(folder.dir.path());
        QVERIFY(!openAndWait(*reader, locked));
        QVERIFY2(reader->BookMessage->text().contains(QStringLiteral("locked with a password")),
                 qPrintable(reader->BookMessage->text()));
        const auto prompt = [&] {
            for (auto *ask : reader->findChildren<QInputDialog *>(QStringLiteral("PasswordPrompt")))
                if (ask->isVisible())
                    return ask;
            return static_cast<QInputDialog *>(nullptr);
        };
        QTRY_VERIFY(prompt());
        QCOMPARE(prompt()->textEchoMode(), QLineEdit::Password);
        QVERIFY(withoutIsolates(prompt()->labelText()).contains(QStringLiteral("locked.pdf")));
        prompt()->setTextValue(QStringLiteral("wrong"));
        prompt()->accept();
        QTRY_VERIFY(prompt() && prompt()->labelText().contains(QStringLiteral("does not open")));
        QCOMPARE(reader->pageCount(), 0);
        prompt()->setTextValue(QStringLiteral("secret"));
        prompt()->accept();
        QTRY_COMPARE(reader->pageCount(), 8);
        QVERIFY(!prompt());
        QCOMPARE(reader->PageStack->currentWidget(), static_cast<QWidget *>(reader->PageView));
    }

    // Space and Shift+Space scroll a screen, Ctrl+wheel zooms, F11 shows
    // the reader on the whole screen and Escape leaves it.
    void readingKeys()
    {
        Folder folder;
        auto reader = shownReader(folder.dir.path());
        QVERIFY(openAndWait(*reader, folder.book(), 2));
        QScrollBar *scroll = reader->PageView->verticalScrollBar();
        const int top = scroll->value();
        const int screen = reader->PageView->viewport()->height();
        QTest::keyClick(reader->PageView, Qt::Key_Space);
        QVERIFY2(scroll->value() - top > screen / 2 && scroll->value() - top <= screen,
                 qPrintable(QStringLiteral("%1 of %2").arg(scroll->value() - top).arg(screen)));
        QTest::keyClick(reader->PageView, Qt::Key_Space, Qt::ShiftModifier);
        QCOMPARE(scroll->value(), top);

        const qreal zoom = reader->PageView->effectiveZoom();
        const QPoint middle = reader->PageView->viewport()->rect().center();
        const auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
            QWheelEvent event(middle, reader->PageView->viewport()->mapToGlobal(middle), {}, {0, delta}, Qt::NoButton,
                              modifiers, Qt::NoScrollPhase, false);
            QApplication::sendEvent(reader->PageView->viewport(), &event);
        };
        wheel(120, Qt::ControlModifier);
        QVERIFY(reader->PageView->effectiveZoom() > zoom);
        wheel(-120, Qt::ControlModifier);
        wheel(-120, Qt::ControlModifier);
        QVERIFY(reader->PageView->effectiveZoom() < zoom);
        const int scrolled = scroll->value();
        wheel(-120, Qt::NoModifier); // without Ctrl the wheel scrolls
        QVERIFY(scroll->value() > scrolled);

        QTest::keyClick(reader->PageView, Qt::Key_F11);
        QTRY_VERIFY(reader->windowState() & Qt::WindowFullScreen);
        QTest::keyClick(reader->PageView, Qt::Key_Escape);
        QTRY_VERIFY(!(reader->windowState() & Qt::WindowFullScreen));
        QVERIFY(reader->isVisible());
    }

    // No two items of a menu share an access key (Alt+F once was both First
    // Page and Forward in the Go menu).
    void accessKeysAreUnique()
    {
        Folder folder;
        auto reader = shownReader(folder.dir.path());
        for (QMenu *menu : reader->menuBar()->findChildren<QMenu *>()) {
            QHash<QChar, QString> keys;
            for (QAction *item : menu->actions()) {
                const QString text = item->text();
                const qsizetype at = text.indexOf(QLatin1Char('&'));
                if (item->isSeparator() || at < 0 || at + 1 >= text.size())
                    continue;
                const QChar key = text.at(at + 1).toLower();
                QVERIFY2(!keys.contains(key), qPrintable(QStringLiteral("%1: %2 and %3").arg(menu->title(), keys.value(key), text)));
                keys.insert(key, text);
            }
        }
    }

    // A book replaced in place under a new title shows the new title in the
    // list, open or not.
    void listedTitleFollowsTheBook()
    {
        Folder folder;
        const QString other = folder.dir.filePath(QStringLiteral("ebooks/other.pdf"));
        writeBook(other, QStringLiteral("Old Title"), {QStringLiteral("Old.")});
        auto reader = shownReader(folder.dir.path());
        QVERIFY(openAndWait(*reader, folder.book()));
        QTRY_VERIFY(reader->BookList->findText(QStringLiteral("Old Title")) >= 0);
        QTemporaryDir scratch;
        const QString fresh = scratch.filePath(QStringLiteral("fresh.pdf"));
        writeBook(fresh, QStringLiteral("New Title"), {QStringLiteral("New.")});
        QFile source(fresh);
        QVERIFY(source.open(QIODevice::ReadOnly));
        QFile target(other);
        QVERIFY(target.open(QIODevice::ReadWrite | QIODevice::Truncate));
        target.write(source.readAll());
        target.close();
        QTRY_VERIFY_WITH_TIMEOUT(reader->BookList->findText(QStringLiteral("New Title")) >= 0, 10000);
        QCOMPARE(reader->BookList->findText(QStringLiteral("Old Title")), -1);
        QCOMPARE(reader->BookList->currentText(), QStringLiteral("Stars Tonight"));
    }

    // Escape in the open book list closes the list, not the reader.
    void escapeInBookListClosesTheList()
    {
        Folder folder;
        auto reader = shownReader(folder.dir.path());
        QVERIFY(openAndWait(*reader, folder.book()));
        reader->BookList->setFocus();
        reader->BookList->showPopup();
        QTRY_VERIFY(reader->BookList->view()->isVisible());
        QTest::keyClick(reader->BookList->view(), Qt::Key_Escape);
        QTRY_VERIFY(!reader->BookList->view()->isVisible());
        QVERIFY(reader->isVisible());
        // With the list closed, Escape closes the window as before.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!reader->isVisible());
    }

    // A search hit opens the book at its page with the words found and
    // marked there.
    void hitShowsTheWords_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("marksOnPage");
        QTest::newRow("one word") << QStringList{QStringLiteral("quasar")} << "2 of 3" << 2;
        QTest::newRow("two words") << QStringList{QStringLiteral("quasar"), QStringLiteral("light")} << "2 of 4" << 3;
    }
    void hitShowsTheWords()
    {
        QFETCH(QStringList, words);
        QFETCH(QString, count);
        QFETCH(int, marksOnPage);
        Folder folder;
        auto reader = shownReader(folder.dir.path());
        QVERIFY(openAndWait(*reader, folder.book(), 6, words));
        QVERIFY(reader->FindBar->isVisible());
        QCOMPARE(reader->FindText->text(), words.join(QLatin1Char(' ')));
        QTRY_COMPARE_WITH_TIMEOUT(reader->FindCount->text(), count, 10000);
        QCOMPARE(reader->currentPage(), 6);
        const auto placedOnPage = [&] {
            int onPage = 0;
            for (const auto &mark : reader->PageView->marks())
                onPage += mark.page == 5 && !mark.rectangles.isEmpty();
            return onPage;
        };
        QTRY_COMPARE_WITH_TIMEOUT(placedOnPage(), marksOnPage, 10000);
        QCOMPARE(reader->PageView->marks().at(reader->PageView->currentMark()).page, 5);
    }

    // The reader opens the book read last, not the first by name.
    void reopensTheBookReadLast()
    {
        Folder folder;
        QFile hostile(folder.dir.filePath(QStringLiteral("ebooks/aaa.pdf")));
        QVERIFY(hostile.open(QIODevice::WriteOnly));
        hostile.write("not a book");
        hostile.close();
        {
            auto reader = shownReader(folder.dir.path());
            QCOMPARE(reader->bookToOpen(), reader->BookList->itemData(0).toString()); // nothing read yet
            QVERIFY(openAndWait(*reader, folder.book()));
        }
        auto again = shownReader(folder.dir.path());
        QCOMPARE(again->bookToOpen(), folder.book());
    }

    // A contents entry brings its heading into view, wherever on its page.
    void contentsShowTheHeading()
    {
        auto reader = shownReader(corvane::programFolder());
        QVERIFY(openAndWait(*reader, corvane::programFile(QStringLiteral("ebooks/home-office-handbook.pdf"))));
        QAbstractItemModel *contents = reader->ContentsTree->model();
        int lowOnPage = 0;
        for (int row = 0; row < contents->rowCount(); ++row) {
            const QModelIndex entry = contents->index(row, 0);
            const int page = entry.data(int(QPdfBookmarkModel::Role::Page)).toInt();
            const QPointF place = entry.data(int(QPdfBookmarkModel::Role::Location)).toPointF();
            reader->ContentsTree->setCurrentIndex(entry);
            QTest::keyClick(reader->ContentsTree, Qt::Key_Return);
            const QRect geometry = reader->PageView->pageGeometries().at(page);
            const qreal scale = geometry.width() / loadedCopy(*reader)->pagePointSize(page).width();
            const int y = geometry.top() + int(place.y() * scale) - reader->PageView->verticalScrollBar()->value();
            QVERIFY2(y >= 0 && y < reader->PageView->viewport()->height() / 2,
                     qPrintable(QStringLiteral("%1 at %2").arg(entry.data().toString()).arg(y)));
            lowOnPage += place.y() > loadedCopy(*reader)->pagePointSize(page).height() / 2;
        }
        QVERIFY(lowOnPage > 0); // some heading lies in the lower half of its page
    }

    // The list follows the folder, tells copies of one book apart, and
    // leaves out links that lead out of the program folder.
    void bookListFollowsTheFolder()
    {
        Folder folder;
        QTemporaryDir outside;
        const QString away = outside.filePath(QStringLiteral("away.pdf"));
        writeBook(away, QStringLiteral("Away"), {QStringLiteral("Far.")});
        QVERIFY(QFile::link(away, folder.dir.filePath(QStringLiteral("ebooks/away.pdf"))));
        auto reader = shownReader(folder.dir.path());
        QCOMPARE(reader->BookList->count(), 1);
        // The titles come from a worker: file names until then.
        QTRY_COMPARE(reader->BookList->itemText(0), QStringLiteral("Stars Tonight"));
        QVERIFY(!openAndWait(*reader, folder.dir.filePath(QStringLiteral("ebooks/away.pdf"))));
        QVERIFY2(reader->BookMessage->text().contains(QStringLiteral("outside the program folder")),
                 qPrintable(reader->BookMessage->text()));

        QVERIFY(QFile::copy(folder.book(), folder.dir.filePath(QStringLiteral("ebooks/stars copy.pdf"))));
        QTRY_COMPARE_WITH_TIMEOUT(reader->BookList->count(), 3, 10000); // two books and the one refused
        QTRY_COMPARE(reader->BookList->itemText(0), QStringLiteral("Stars Tonight (stars copy.pdf)"));
        QCOMPARE(reader->BookList->itemText(1), QStringLiteral("Stars Tonight (stars.pdf)"));
    }

    // The zoom the status bar states is the one in use, before and after a
    // page turn; the book opens before the window shows, as from the main
    // window.
    void zoomStatedAsUsed()
    {
        Folder folder;
        auto reader = std::make_unique<frmReader>(folder.dir.path());
        QVERIFY(openAndWait(*reader, folder.book()));
        reader->show();
        QVERIFY(QTest::qWaitForWindowExposed(reader.get()));
        static const QRegularExpression zoom(QStringLiteral("zoom (\\d+) %"));
        const auto stated = [&] { return zoom.match(reader->StatusText->text()).captured(1).toInt(); };
        const auto used = [&] { return qRound(reader->PageView->effectiveZoom() * 100); };
        QTRY_COMPARE(stated(), used());
        const int first = stated();
        QTest::keyClick(reader->PageView, Qt::Key_PageDown);
        QCOMPARE(reader->currentPage(), 2);
        QCOMPARE(stated(), first);
        QCOMPARE(used(), first);
    }

    // Text is copied from the pages: the page's text by keyboard (Ctrl+A,
    // Ctrl+C), a stretch of it with the mouse.
    void copyText()
    {
        Folder folder;
        auto reader = shownReader(folder.dir.path());
        QVERIFY(openAndWait(*reader, folder.book(), 4));
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(reader->PageView, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(reader->PageView, Qt::Key_C, Qt::ControlModifier);
        QTRY_COMPARE(QGuiApplication::clipboard()->text().simplified(),
                 QStringLiteral("Page 4 of the night sky. A quasar shines far away."));

        // A drag across the first line of the page, from its start.
        PdfPageView *view = reader->PageView;
        const QRect page = view->pageGeometries().at(3).translated(-view->horizontalScrollBar()->value(),
                                                                   -view->verticalScrollBar()->value());
        const qreal scale = page.width() / view->pagePointSize(3).width();
        const QRectF line = loadedCopy(*reader)->getAllText(3).bounds().value(0).boundingRect();
        const auto onScreen = [&](qreal x, qreal y) { return page.topLeft() + QPointF(x * scale, y * scale).toPoint(); };
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, onScreen(line.left() - 2, line.center().y()));
        QTest::mouseMove(view->viewport(), onScreen(line.left() + 60, line.center().y()));
        QTest::mouseMove(view->viewport(), onScreen(line.left() + 120, line.center().y()));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, onScreen(line.left() + 120, line.center().y()));
        QTRY_VERIFY(!view->isSelecting()); // the worker has answered for the last move
        QVERIFY2(view->selectedText().startsWith(QStringLiteral("Page 4")), qPrintable(view->selectedText()));
        QVERIFY(view->selectedText().size() < 40);
        reader->mnuCopyText->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), view->selectedText());

        // A drag from the middle of page 4 down into page 6 selects the rest
        // of page 4, page 5 whole and the start of page 6.
        view->setZoom(PdfPageView::ZoomMode::Custom, 0.2); // pages 4 to 6 in view at once
        reader->goToPage(4);
        const auto pointOn = [&](int number, qreal x, qreal y) {
            const QRect geometry = view->pageGeometries().at(number).translated(-view->horizontalScrollBar()->value(),
                                                                               -view->verticalScrollBar()->value());
            const qreal factor = geometry.width() / view->pagePointSize(number).width();
            return geometry.topLeft() + QPointF(x * factor, y * factor).toPoint();
        };
        const QRectF four = loadedCopy(*reader)->getAllText(3).bounds().value(0).boundingRect();
        const QRectF six = loadedCopy(*reader)->getAllText(5).bounds().value(0).boundingRect();
        QVERIFY(view->viewport()->rect().contains(pointOn(5, six.left() + 40, six.center().y())));
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, pointOn(3, four.left() + 100, four.center().y()));
        QTest::mouseMove(view->viewport(), pointOn(4, 100, 100));
        QTest::mouseMove(view->viewport(), pointOn(5, six.left() + 40, six.center().y()));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, pointOn(5, six.left() + 40, six.center().y()));
        QTRY_VERIFY(!view->isSelecting());
        const QString across = view->selectedText().simplified();
        QVERIFY2(!across.startsWith(QStringLiteral("Page 4")) && across.contains(QStringLiteral("quasar shines far away."))
                     && across.contains(QStringLiteral("Page 5 of the night sky."))
                     && across.endsWith(QStringLiteral("Page 6")),
                 qPrintable(across));
        // The other way round, the same stretch.
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, pointOn(5, six.left() + 40, six.center().y()));
        QTest::mouseMove(view->viewport(), pointOn(3, four.left() + 100, four.center().y()));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, pointOn(3, four.left() + 100, four.center().y()));
        QTRY_VERIFY(!view->isSelecting());
        QCOMPARE(view->selectedText().simplified(), across);
    }

    // Page thumbnails beside the contents: shown from the keyboard, pictures
    // drawn only for the pages in view, Enter on one shows its page.
    void thumbnailsShowPages()
    {
        Folder folder;
        const QString book = longBook(folder.dir, 60);
        auto reader = shownReader(folder.dir.path());
        QVERIFY(openAndWait(*reader, book, 1));
        QVERIFY(!reader->PageThumbnails->isVisible());
        QTest::keyClick(reader->PageView, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(reader->PageThumbnails->isVisible());
        QCOMPARE(reader->PageThumbnails->count(), 60);
        QTRY_VERIFY(reader->PageThumbnails->drawnCount() > 0);
        QVERIFY(reader->PageThumbnails->drawnCount() < 60);
        reader->PageThumbnails->setFocus();
        reader->PageThumbnails->setCurrentRow(6);
        QTest::keyClick(reader->PageThumbnails, Qt::Key_Return);
        QCOMPARE(reader->currentPage(), 7);
        QTest::keyClick(reader->PageView, Qt::Key_End);
        QCOMPARE(reader->PageThumbnails->currentRow(), 59);
    }

    // Book > Print prints the pages chosen, each a picture of its page.
    void printsTheBook()
    {
        Folder folder;
        auto reader = shownReader(folder.dir.path());
        QVERIFY(openAndWait(*reader, folder.book()));
        QVERIFY(reader->mnuPrintBook->isEnabled());
        QCOMPARE(reader->mnuPrintBook->shortcut(), QKeySequence(QKeySequence::Print));
        QTemporaryDir out;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out.filePath(QStringLiteral("printed.pdf")));
        printer.setFromTo(3, 5);
        QVERIFY(reader->printTo(&printer));
        QPdfDocument printed;
        QCOMPARE(printed.load(out.filePath(QStringLiteral("printed.pdf"))), QPdfDocument::Error::None);
        QCOMPARE(printed.pageCount(), 3);
        // Printed to a PDF file, the pages keep their text as text, and the
        // file is as small as the pages.
        QCOMPARE(printed.getAllText(0).text().simplified(), QStringLiteral("Page 3 of the night sky."));
        QCOMPARE(printed.getAllText(2).text().simplified(), QStringLiteral("Page 5 of the night sky."));
        QVERIFY2(QFileInfo(out.filePath(QStringLiteral("printed.pdf"))).size() < 200 * 1024,
                 qPrintable(QString::number(QFileInfo(out.filePath(QStringLiteral("printed.pdf"))).size())));
        QVERIFY(inked(printed.render(0, QSize(300, 420))));
    }

    // For a printer the pages are pictures drawn by the book's worker.
    void printsPictures()
    {
        Folder folder;
        BookWorker worker;
        QList<QSizeF> sizes;
        bool opened = false;
        worker.open(folder.book(), {}, [&](const BookWorker::Opened &book) {
            sizes = QList<QSizeF>(book.pageCount, book.firstPageSize);
            opened = true;
        });
        QTRY_VERIFY(opened);
        QCOMPARE(sizes.size(), 8);
        QTemporaryDir out;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out.filePath(QStringLiteral("pictures.pdf")));
        printer.setFromTo(2, 3);
        QVERIFY(BookPrinter::printPictures(&worker, sizes, &printer, nullptr));
        QPdfDocument printed;
        QCOMPARE(printed.load(out.filePath(QStringLiteral("pictures.pdf"))), QPdfDocument::Error::None);
        QCOMPARE(printed.pageCount(), 2);
        QVERIFY(printed.getAllText(0).text().trimmed().isEmpty()); // a picture
        QVERIFY(inked(printed.render(0, QSize(300, 420))));
    }

    // Night mode shows the pages dark, from the keyboard, and is kept for
    // the next reader.
    void nightModeIsKept()
    {
        Folder folder;
        const auto paper = [](frmReader &reader) {
            const QRect page = reader.PageView->pageGeometries().at(reader.currentPage() - 1)
                                   .translated(-reader.PageView->horizontalScrollBar()->value(),
                                               -reader.PageView->verticalScrollBar()->value());
            const QImage shot = reader.PageView->viewport()->grab().toImage();
            return qGray(shot.pixel(page.left() + 8, std::max(page.top(), 0) + 8));
        };
        {
            auto reader = shownReader(folder.dir.path());
            QVERIFY(openAndWait(*reader, folder.book()));
            QVERIFY(!reader->mnuNightMode->isChecked());
            QTRY_VERIFY(paper(*reader) > 200);
            QTest::keyClick(reader->PageView, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
            QVERIFY(reader->mnuNightMode->isChecked());
            QTRY_VERIFY(paper(*reader) < 60);
        }
        auto again = shownReader(folder.dir.path());
        QVERIFY(openAndWait(*again, folder.book()));
        QVERIFY(again->mnuNightMode->isChecked());
        QTRY_VERIFY(paper(*again) < 60);
    }
};

QTEST_MAIN(tst_ReaderFaults)
#include "tst_reader_faults.moc"
