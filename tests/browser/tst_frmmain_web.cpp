// The main window over the real web engine: finding on a page, printing, and
// Exit while a page is still loading.
#include "DownloadHandler.h"
#include "AddressRow.h"
#include "FindBar.h"
#include "LocalHttpServer.h"
#include "ReaderLauncher.h"
#include "SearchAnswer.h"
#include "PackageScheme.h"
#include "ProgramFolder.h"
#include "WebBrowserControl.h"
#include "frmMain.h"
#include "frmReader.h"

#include <QClipboard>
#include <QFile>
#include <QScopeGuard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QPrinter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QStatusBar>
#include <QToolButton>
#include <QWebEngineHistory>
#include <QWebEngineView>

class tst_frmMainWeb : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<frmMain> w;
    QString fruitPage;

    // Gives null if the browser's widget is not a web view; the callers use the result unchecked.
    // The cast in control() is not checked at run time at all, so both rely on the window having
    // been built with its default browser.
    QWebEngineView *view() const { return qobject_cast<QWebEngineView *>(w->WebBrowser1->widget()); }
    WebBrowserControl *control() const { return static_cast<WebBrowserControl *>(w->WebBrowser1); }

    bool navigateAndWait(const QString &address)
    {
        // The spy is made before Navigate so that a load ending at once is not missed. The result
        // is false both when 20 seconds pass without an end and when the last load reports
        // failure.
        QSignalSpy finished(view(), &QWebEngineView::loadFinished);
        w->WebBrowser1->Navigate(address);
        return finished.wait(20000) && finished.last().at(0).toBool();
    }

    // Clicks the middle of the element with this id on the page shown, as the
    // user would; false when there is no such element.
    bool clickElement(const QString &id)
    {
        QVariant box;
        bool done = false;
        view()->page()->runJavaScript(QStringLiteral("(() => { const e = document.getElementById('%1'); if (!e) return [];"
                                                     " const r = e.getBoundingClientRect();"
                                                     " return [r.x + r.width / 2, r.y + r.height / 2]; })()")
                                          .arg(id),
                                      [&](const QVariant &value) {
                                          box = value;
                                          done = true;
                                      });
        if (!QTest::qWaitFor([&] { return done; }, 10000) || box.toList().size() != 2)
            return false;
        const qreal zoom = view()->zoomFactor();
        const QPoint at(qRound(box.toList().at(0).toDouble() * zoom), qRound(box.toList().at(1).toDouble() * zoom));
        QWidget *target = view()->focusProxy() ? view()->focusProxy() : view();
        QTest::mouseMove(target, at);
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        return true;
    }

    QString writePage(const QString &name, const QByteArray &html)
    {
        QFile file(dir.filePath(name));
        // A short write counts as failure too, and gives an empty name. On success the file is
        // flushed and closed as the function returns, before a caller can load it.
        if (!file.open(QIODevice::WriteOnly) || file.write(html) != html.size())
            return {};
        return file.fileName();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        w = std::make_unique<frmMain>();
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // Twelve matches spread over the page, one of them in a link.
        QByteArray html = "<!doctype html><html><body><h1>Apple orchard</h1>";
        // Ten paragraphs, numbered 2 to 11, plus the heading and the link make the twelve matches
        // for "apple". The counts in findOnRealPage_data depend on this text, so change both
        // together.
        for (int i = 2; i <= 11; ++i)
            html += "<p>Paragraph " + QByteArray::number(i) + ": an apple a day.</p>";
        html += "<p><a href='#x'>APPLE</a> and pears</p></body></html>";
        fruitPage = writePage(QStringLiteral("fruit.html"), html);
        QVERIFY(!fruitPage.isEmpty());
    }
    void cleanupTestCase() { w.reset(); }

    // Back, Forward and Stop grey out as the page's history and loading allow.
    void navigationButtonsFollowHistory()
    {
        const QString first = writePage(QStringLiteral("first.html"), "<html><body>first</body></html>");
        const QString second = writePage(QStringLiteral("second.html"), "<html><body>second</body></html>");
        view()->history()->clear();
        QVERIFY(navigateAndWait(first));
        // Clearing again after the load leaves the first page as the sole entry, with nothing
        // behind or ahead of it. The clear before the load cannot ensure that, since loading may
        // add an entry to the page already there.
        view()->history()->clear();
        QTRY_VERIFY(!w->tbBack->isEnabled());
        QVERIFY(!w->tbForward->isEnabled());
        QTRY_VERIFY(!w->tbStop->isEnabled());
        QVERIFY(navigateAndWait(second));
        QTRY_VERIFY(w->tbBack->isEnabled());
        QVERIFY(w->mnuBack->isEnabled());
        QVERIFY(!w->tbForward->isEnabled());
        QSignalSpy finished(view(), &QWebEngineView::loadFinished);
        // Emits the toolbar's signal directly, which exercises the handler connected to the
        // toolbar and not the action's own triggered signal. Going back from the second of two
        // entries leaves one ahead and none behind.
        w->Toolbar1->actionTriggered(w->tbBack);
        QVERIFY(finished.wait(20000));
        QTRY_VERIFY(w->tbForward->isEnabled());
        QVERIFY(w->mnuForward->isEnabled());
        QVERIFY(!w->tbBack->isEnabled());
    }

    // An address the engine cannot take says so in the status bar.
    void unopenableAddressSaysSo()
    {
        w->UrlBox->setFocus(Qt::MouseFocusReason);
        // The bracket that opens the IPv6 host is never closed, so this cannot be parsed as a
        // valid URL.
        w->UrlBox->setText(QStringLiteral("http://[::1"));
        QTest::keyClick(w->UrlBox, Qt::Key_Return);
        QVERIFY2(w->StatusBar1->currentMessage().startsWith(QStringLiteral("Cannot open")),
                 qPrintable(w->StatusBar1->currentMessage()));
        QVERIFY(w->StatusBar1->currentMessage().contains(QStringLiteral("http://[::1")));
        w->Command1->setFocus();
    }

    // Addresses packview does not open, and a page's link to a file of this
    // computer, which the engine refuses without a word, say so.
    void refusedAddressesSaySo_data()
    {
        QTest::addColumn<QString>("typed"); // empty: the page's file link, clicked
        QTest::addColumn<QString>("word");
        QTest::newRow("javascript:") << "javascript:alert(1)" << "does not run script typed into the address box";
        QTest::newRow("view-source:") << "view-source:https://www.example.com/" << "does not show the source of pages";
        QTest::newRow("about:blank") << "about:blank" << "about:blank is an empty page";
        QTest::newRow("file link in a page") << "" << "A page cannot open files of this computer";
    }
    void refusedAddressesSaySo()
    {
        QFETCH(QString, typed);
        QFETCH(QString, word);
        w->StatusBar1->clearMessage();
        if (!typed.isEmpty()) {
            w->UrlBox->setFocus(Qt::MouseFocusReason);
            w->UrlBox->setText(typed);
            QTest::keyClick(w->UrlBox, Qt::Key_Return);
        } else {
            LocalHttpServer server;
            server.replies.insert(QStringLiteral("/filelink"),
                                  {200, "<!doctype html><html><body style='margin:0'>"
                                        "<a id=f style='display:block;width:200px;height:50px' href='file:///etc/hostname'>a file</a>"
                                        "</body></html>", false, "text/html"});
            QVERIFY(navigateAndWait(server.base().toString() + QStringLiteral("/filelink")));
            QVERIFY(clickElement(QStringLiteral("f")));
        }
        QTRY_VERIFY2_WITH_TIMEOUT(w->StatusBar1->currentMessage().contains(word),
                                  qPrintable(w->StatusBar1->currentMessage()), 20000);
        w->Command1->setFocus();
    }

    // An outside page cannot open the reader or start the search: not with
    // pictures of their addresses, not with a link, not with a new window.
    // The same link on a page of the package opens the book.
    void outsidePageCannotReadOrSearch()
    {
        QCOMPARE(w->readerLauncher->reader(), nullptr);
        QSignalSpy searching(w->searchAnswer, &SearchAnswer::statusMessage);
        const QByteArray page = "<!doctype html><html><body style='margin:0'>"
                                "<a id=read style='display:block;height:40px' "
                                "href='pack:/read?file=ebooks/home-office-handbook.pdf&page=2'>read</a>"
                                "<button id=open style='display:block;height:40px' "
                                "onclick=\"window.open('pack:/read?file=ebooks/money-habits-that-last.pdf')\">open</button>"
                                "<img src='pack:/read?file=ebooks/plain-words-for-the-web.pdf&page=7'>"
                                "<img width=1 height=1 src='pack:/search?q=x'>"
                                "</body></html>";
        LocalHttpServer server;
        server.replies.insert(QStringLiteral("/guest"), {200, page, false, "text/html"});
        QVERIFY(navigateAndWait(server.base().toString() + QStringLiteral("/guest")));
        // The new window first: the page stays, the status bar says why.
        w->StatusBar1->clearMessage();
        QVERIFY(clickElement(QStringLiteral("open")));
        QTRY_VERIFY2_WITH_TIMEOUT(w->StatusBar1->currentMessage().contains(QStringLiteral("cannot open the package's pages")),
                                  qPrintable(w->StatusBar1->currentMessage()), 20000);
        // Then the link: the page stays, with the same word.
        w->StatusBar1->clearMessage();
        QVERIFY(clickElement(QStringLiteral("read")));
        QTRY_VERIFY2_WITH_TIMEOUT(w->StatusBar1->currentMessage().contains(QStringLiteral("cannot open the package's pages")),
                                  qPrintable(w->StatusBar1->currentMessage()), 20000);
        QCOMPARE(view()->url(), QUrl(server.base().toString() + QStringLiteral("/guest")));
        QCOMPARE(w->readerLauncher->reader(), nullptr);
        QCOMPARE(searching.size(), 0);

        const QString packaged = corvane::programFile(QStringLiteral("guest-%1.dat").arg(QCoreApplication::applicationPid()));
        QFile file(packaged);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(page);
        file.close();
        const auto remove = qScopeGuard([&] { file.remove(); });
        QVERIFY(navigateAndWait(packaged));
        QVERIFY(clickElement(QStringLiteral("read")));
        QTRY_VERIFY_WITH_TIMEOUT(w->readerLauncher->reader() != nullptr, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(w->readerLauncher->reader()->book().endsWith(QStringLiteral("home-office-handbook.pdf")),
                                 20000);
        w->readerLauncher->reader()->close();
        QTRY_COMPARE(w->readerLauncher->reader(), nullptr);
        // The main window has the keyboard again, for the cases after this.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
    }

    // A paste longer than the address box takes is cut, and the status bar
    // says so; one that fits is taken whole, without a word.
    void longPasteIsCutWithAWord_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("cut");
        QTest::newRow("3 MB") << 3000000 << true;
        QTest::newRow("one past the limit") << AddressRow::maxAddressLength + 1 << true;
        QTest::newRow("the limit") << AddressRow::maxAddressLength << false;
    }
    void longPasteIsCutWithAWord()
    {
        QFETCH(int, length);
        QFETCH(bool, cut);
        QString text = QStringLiteral("https://www.example.com/?q=");
        text += QString(length - text.size(), QLatin1Char('x'));
        QGuiApplication::clipboard()->setText(text);
        w->StatusBar1->clearMessage();
        w->UrlBox->setFocus(Qt::MouseFocusReason);
        w->UrlBox->clear();
        QTest::keyClick(w->UrlBox, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(w->UrlBox->text().size(), std::min(length, AddressRow::maxAddressLength));
        QVERIFY(text.startsWith(w->UrlBox->text()));
        QCOMPARE(w->StatusBar1->currentMessage().contains(QStringLiteral("holds at most %1 characters")
                                                              .arg(AddressRow::maxAddressLength)),
                 cut);
        w->UrlBox->clear();
        w->Command1->setFocus();
    }

    // Characters that reverse or hide text stay visible as escapes in the
    // address box: "report<RLO>fdp.exe" never reads as "...exe.pdf".
    void addressBoxEscapesDisguisingCharacters_data()
    {
        QTest::addColumn<QString>("fileName"); // a local page; empty: a pack: address
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("shown");
        QTest::newRow("pack: right-to-left override")
            << QString() << QStringLiteral("pack:/report%E2%80%AEfdp.exe") << QStringLiteral("pack:/report%E2%80%AEfdp.exe");
        // The expected escapes are the UTF-8 bytes of each character: U+2067 becomes %E2%81%A7 and
        // U+200F becomes %E2%80%8F. The plain letters around them stay as they are.
        QTest::newRow("file with isolate and mark")
            << QStringLiteral("notes\u2067lmth\u200F.html") << QString() << QStringLiteral("notes%E2%81%A7lmth%E2%80%8F.html");
    }
    void addressBoxEscapesDisguisingCharacters()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, address);
        QFETCH(QString, shown);
        if (!fileName.isEmpty()) {
            address = writePage(fileName, "<html><body>notes</body></html>");
            QVERIFY(!address.isEmpty());
        }
        QSignalSpy finished(view(), &QWebEngineView::loadFinished);
        w->Command1->setFocus();
        w->WebBrowser1->Navigate(address);
        // Waits only for the load to end and ignores whether it succeeded, because the pack:
        // address need not lead to a page for its text to be shown.
        QVERIFY(finished.wait(20000));
        // Compares only the end, since a local page is shown with the temporary folder's path in
        // front.
        QTRY_VERIFY2(w->UrlBox->text().endsWith(shown), qPrintable(w->UrlBox->text()));
        for (const char32_t c : w->UrlBox->text().toUcs4())
            QVERIFY2(c >= 0x20 && c < 0x7F, qPrintable(w->UrlBox->text()));
    }

    void ctrlFInBrowserOpensBar()
    {
        QVERIFY(navigateAndWait(fruitPage));
        w->WebBrowser1->SetFocus();
        // A web view hands the keyboard to an inner widget through its focus proxy, so the key has
        // to be sent there to travel the way a typed one does.
        QWidget *target = view()->focusProxy() ? view()->focusProxy() : view();
        QTRY_VERIFY(target->hasFocus());
        QTest::keyClick(target, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(w->findBar->isVisible());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->findBar->findText));
        QTest::keyClick(w->findBar->findText, Qt::Key_Escape);
        QVERIFY(!w->findBar->isVisible());
    }

    void findOnRealPage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("steps"); // n: next (Enter), p: previous (Shift+Enter), b: the Previous button
        QTest::addColumn<QStringList>("counts"); // after typing, then after each step
        QTest::newRow("typing finds the first") << "apple" << "" << QStringList{"1 of 12"};
        QTest::newRow("next twice") << "apple" << "nn" << QStringList{"1 of 12", "2 of 12", "3 of 12"};
        QTest::newRow("next, then previous") << "apple" << "nnp"
                                             << QStringList{"1 of 12", "2 of 12", "3 of 12", "2 of 12"};
        QTest::newRow("previous wraps to the last") << "apple" << "b" << QStringList{"1 of 12", "12 of 12"};
        // Eleven, not twelve: the heading reads "Apple orchard", so its "Apple" is not followed by
        // an "a". The link does match, running on from "APPLE" into " and" outside it.
        QTest::newRow("any case") << "APPLE A" << "" << QStringList{"1 of 11"};
        QTest::newRow("no match") << "banana" << "n" << QStringList{"No matches", "No matches"};
    }
    void findOnRealPage()
    {
        QFETCH(QString, text);
        QFETCH(QString, steps);
        QFETCH(QStringList, counts);
        QVERIFY(navigateAndWait(fruitPage)); // each search starts at the top of the page
        w->mnuFind->trigger();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->findBar->findText));
        QTest::keyClicks(w->findBar->findText, text);
        QTRY_COMPARE(w->findBar->matchCount->text(), counts.at(0));
        for (int i = 0; i < steps.size(); ++i) {
            // In the "no match" row the text is the same before and after the step, so without
            // this the old answer would pass for the new one.
            w->findBar->matchCount->clear(); // so the next answer shows
            if (steps.at(i) == QLatin1Char('b'))
                QTest::mouseClick(w->findBar->findPrevious, Qt::LeftButton);
            else
                QTest::keyClick(w->findBar->findText, Qt::Key_Return,
                                steps.at(i) == QLatin1Char('p') ? Qt::ShiftModifier : Qt::NoModifier);
            // counts holds one entry more than steps, the first being the answer to typing. For
            // "nnp" the last step has i = 2 and is compared with counts[3], "2 of 12".
            QTRY_COMPARE(w->findBar->matchCount->text(), counts.at(i + 1));
            // The focus must remain in the text box even after a mouse click on the Previous
            // button, so that typing can go on.
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->findBar->findText));
        }
        QTest::keyClick(w->findBar->findText, Qt::Key_Escape);
        QVERIFY(!w->findBar->isVisible());
    }

    void printIsSharp_data()
    {
        QTest::addColumn<bool>("vector");
        QTest::newRow("PDF file: vector") << true;
        QTest::newRow("printer: 300 dpi") << false;
    }
    void printIsSharp()
    {
        QFETCH(bool, vector);
        QVERIFY(navigateAndWait(corvane::programFile(QStringLiteral("d11314.dat"))));
        const QString out = dir.filePath(vector ? QStringLiteral("vector.pdf") : QStringLiteral("raster.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out);
        printer.setPageSize(QPageSize(QPageSize::A4));
        QCOMPARE(WebBrowserControl::printsAsVector(printer), true);
        // A PDF printer counts as vector output, so the picture path is never chosen for it by
        // that check; the second row calls printRaster directly to get a file that can be
        // inspected.
        QVERIFY(vector ? control()->printTo(&printer) : control()->printRaster(&printer));
        // Must follow the start directly, with no event processing between, while the first job is
        // still running.
        QVERIFY(!control()->printTo(&printer)); // one job at a time
        // The job works on the local printer through a pointer, so the test stays here until
        // printing ends; the file is complete only then.
        QTRY_VERIFY_WITH_TIMEOUT(!control()->isPrinting(), 60000);
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray pdf = file.readAll();
        QVERIFY(pdf.startsWith("%PDF"));
        if (vector) {
            QVERIFY(pdf.contains("/FontFile")); // text stays text
        } else {
            // One picture per page at 300 dpi: A4 is 8.27 inches wide.
            const QRegularExpression width(QStringLiteral("/Width (\\d+)"));
            // Latin-1 turns each byte into one character, so the binary parts of the file cannot
            // upset the search.
            const auto match = width.match(QString::fromLatin1(pdf));
            QVERIFY(match.hasMatch());
            // 8.27 inches at 300 dpi is about 2481 pixels; the limit of 2400 leaves some slack,
            // yet a picture at 150 dpi, about 1240 wide, would fail.
            QVERIFY2(match.captured(1).toInt() >= 2400, qPrintable(match.captured(1)));
        }
    }

    // Exit while a download runs asks first: "Keep Downloading" stays,
    // "Exit" ends the program.
    void exitWhileDownloadingAsks()
    {
        QTcpServer server; // sends part of a large file, then waits
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QList<QTcpSocket *> held;
        connect(&server, &QTcpServer::newConnection, [&] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                held << socket;
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                                  "Content-Disposition: attachment; filename=\"big.bin\"\r\n"
                                  "Content-Length: 100000000\r\n\r\n" + QByteArray(64 * 1024, 'x'));
                });
            }
        });
        DownloadHandler *handler = DownloadHandler::forProfile(view()->page()->profile());
        handler->setSaveAsker([this](QWidget *, const QString &path) { return dir.filePath(QFileInfo(path).fileName()); });
        QSignalSpy started(handler, &DownloadHandler::started);
        handler->download(QUrl(QStringLiteral("http://127.0.0.1:%1/big.bin").arg(server.serverPort())), w.get());
        QVERIFY(started.wait(30000));
        QCOMPARE(DownloadHandler::runningDownloads(), QStringList{QStringLiteral("big.bin")});

        for (const bool exit : {false, true}) {
            QString asked;
            QTimer answer;
            connect(&answer, &QTimer::timeout, &answer, [&] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                if (!box)
                    return;
                answer.stop();
                asked = box->text();
                box->button(exit ? QMessageBox::Yes : QMessageBox::No)->click();
            });
            answer.start(20);
            QTimer::singleShot(0, w.get(), [form = w.get(), exit] {
                form->mnuExit->trigger();
                // Still running after "Keep Downloading": this ends the loop instead.
                if (!exit)
                    QCoreApplication::exit(7);
            });
            QTimer giveUp; // a window that never asked must not hold the test
            giveUp.setSingleShot(true);
            connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(9); });
            giveUp.start(30000);
            QCOMPARE(QCoreApplication::exec(), exit ? 0 : 7);
            QVERIFY2(asked.contains(QStringLiteral("big.bin")) && asked.contains(QStringLiteral("still being downloaded")),
                     qPrintable(asked));
            QVERIFY(w->isVisible() || exit);
        }
        // Exit cancelled the download; the engine tells that it ended a moment
        // later, on a loaded machine after the next test has begun, which
        // would then be asked about it.
        QTRY_VERIFY_WITH_TIMEOUT(DownloadHandler::runningDownloads().isEmpty(), 30000);
        qDeleteAll(held);
    }

    // Last: ends the window.
    void exitWhilePageLoads()
    {
        QTcpServer server; // accepts and never answers
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QList<QTcpSocket *> held;
        connect(&server, &QTcpServer::newConnection, [&] {
            while (QTcpSocket *socket = server.nextPendingConnection())
                held << socket;
        });
        w->WebBrowser1->Navigate(QStringLiteral("http://127.0.0.1:%1/slow.html").arg(server.serverPort()));
        // A connection that has arrived proves the load is under way; waiting for loadFinished
        // would be no use, as no answer is ever sent.
        QTRY_VERIFY_WITH_TIMEOUT(!held.isEmpty(), 20000);
        QTimer::singleShot(0, w.get(), [form = w.get()] { form->tbExit->trigger(); });
        // A window that never ends must not hold the test; a loaded machine
        // can take many seconds to end the engine.
        QTimer::singleShot(30000, w.get(), [] { QCoreApplication::exit(1); });
        QCOMPARE(QCoreApplication::exec(), 0);
        // The server is still alive here and holds the connection open, so the window is destroyed
        // with the load unfinished. The later reset in cleanupTestCase then finds an empty pointer
        // and does nothing.
        w.reset(); // the window and its engine go without waiting for the page
    }
};

int main(int argc, char *argv[])
{
    // Qt WebEngine needs custom URL schemes registered before the application object is created.
    // The test object comes after the application, so it is destroyed first, along with any window
    // it still owns.
    PackageScheme::registerScheme();
    QApplication app(argc, argv);
    tst_frmMainWeb test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_frmmain_web.moc"
