// The download handler against a small HTTP server on 127.0.0.1.
#include "AccessibilityWalk.h"
#include "BidiCheck.h"
#include "DownloadHandler.h"
#include "PackageScheme.h"
#include "ProgramFolder.h"
#include "UrlRecorder.h"
#include "WebBrowserControl.h"
#include "frmDownload.h"

#include "../generator/ModalHelper.h"

#include <QApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTreeView>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineProfile>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Answers GET requests by path:
//   /files/...  the whole body, offered as an attachment named "field-notes.txt"
//   /named/N    the same, offered under the percent-encoded UTF-8 name N
//   /stall/...  announces a large body, sends part of it, then waits
//   /drop/...   announces a large body, sends part of it, then hangs up
//   /large/...  a large body, whole
//   /script/... a shell script, offered as "invoice.pdf"
//   /program/.. an executable of this system, offered as "tool"
//   /looping    a page whose next() starts a download by itself
class HttpServer : public QTcpServer
{
public:
    // The size announced by /stall/ and /drop/, which send only 256 KiB of it, so 3.75 MiB stay
    // outstanding. It is also far more than the 256 KiB file system that fileProblemNamed() mounts
    // for its full-disk case, so /large/ must overflow that.
    static constexpr qint64 largeSize = 4 * 1024 * 1024;
    // 12 bytes repeated 2000 times, 24000 bytes in all. Small enough to fit the 256 KiB file
    // systems of fileProblemNamed(), so on the read-only one space cannot be the reason for the
    // failure.
    const QByteArray body = QByteArray("Field notes\n").repeated(2000);
    // Connections of /stall/ requests, kept open so that their downloads neither finish nor fail.
    // A test may take one out and send the rest itself; cleanup() deletes those still here.
    QList<QTcpSocket *> held;

    // Each socket is also the context of its own readyRead connection, so that connection ends
    // with the socket and answer() is not called for one that is gone.
    HttpServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
        });
    }
    // `path` starts with a slash. It is filled in after the port because arg() looks for place
    // markers in the text so far: an escape such as %80 in the path would look like one if the
    // path were already there.
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path));
    }

private:
    void answer(QTcpSocket *socket)
    {
        if (!socket->canReadLine() || socket->property("answered").toBool())
            return;
        socket->setProperty("answered", true);
        const QList<QByteArray> request = socket->readLine().split(' ');
        const QByteArray path = request.value(1);
        if (path.startsWith("/files/")) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                          "Content-Disposition: attachment; filename=\"field-notes.txt\"\r\n"
                          "Connection: close\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\n\r\n" + body);
            socket->disconnectFromHost();
        } else if (path.startsWith("/named/")) {
            // The rest of the path, as sent, is the name the server suggests.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                          "Content-Disposition: attachment; filename*=UTF-8''" + path.mid(7) + "\r\n"
                          "Connection: close\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\n\r\n" + body);
            socket->disconnectFromHost();
        } else if (path.startsWith("/script/") || path.startsWith("/program/")) {
            const bool script = path.startsWith("/script/");
            QByteArray content = "#!/bin/sh\necho run\n";
            if (!script) {
                QFile program(corvane::programFile(QStringLiteral("pagewright")));
                content = program.open(QIODevice::ReadOnly) ? program.readAll() : QByteArray();
            }
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                          "Content-Disposition: attachment; filename=\"" + QByteArray(script ? "invoice.pdf" : "tool")
                          + "\"\r\nConnection: close\r\nContent-Length: " + QByteArray::number(content.size())
                          + "\r\n\r\n" + content);
            socket->disconnectFromHost();
        } else if (path == "/looping") {
            const QByteArray page = "<!doctype html><html><body><script>let n = 0;"
                                    "function next() { const a = document.createElement('a');"
                                    " a.href = '/files/' + (n++); a.download = ''; document.body.appendChild(a);"
                                    " a.click(); }</script></body></html>";
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: "
                          + QByteArray::number(page.size()) + "\r\n\r\n" + page);
            socket->disconnectFromHost();
        } else if (path.startsWith("/large/")) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n"
                          "Content-Length: " + QByteArray::number(largeSize) + "\r\n\r\n" + QByteArray(largeSize, 'x'));
            socket->disconnectFromHost();
        } else if (path.startsWith("/stall/") || path.startsWith("/drop/")) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                          + QByteArray::number(largeSize) + "\r\n\r\n" + QByteArray(256 * 1024, 'x'));
            if (path.startsWith("/drop/")) {
                // Hang up once the part has gone out.
                while (socket->bytesToWrite() > 0 && socket->waitForBytesWritten(10000)) {
                }
                socket->abort();
            } else {
                held << socket;
            }
        } else {
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
        }
    }
};

// Names of all entries in a folder, hidden ones included, so that a leftover temporary file shows
// up whatever it is called. A folder that does not exist gives an empty list too.
QStringList everything(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

// Lets a Choice be a column of a test's data table and be read back with QFETCH. It has to stand
// at global scope, ahead of the first use.
Q_DECLARE_METATYPE(DownloadHandler::Choice)

class tst_Downloads : public QObject
{
    Q_OBJECT

    HttpServer server;
    UrlRecorder recorder;
    // The browser is built on this widget, so cleanup() takes the browser down first and the host
    // after it.
    std::unique_ptr<QWidget> host;
    std::unique_ptr<WebBrowserControl> browser;
    std::unique_ptr<QTemporaryDir> folder;
    QStringList suggested;      // what the save question was asked with
    QStringList openOrSaveAsked; // file names the open-or-save question named
    // The answer given to the open-or-save question. The handler's callback reads it when the
    // question comes, so a test may change it at any time before the click.
    DownloadHandler::Choice choice = DownloadHandler::Choice::Save;

    // Looked up afresh on each call, since init() builds a new browser. It needs a live browser,
    // and it returns whichever handler was attached to the profile last: after
    // secondHandlerTakesOver() attaches its own, that one.
    DownloadHandler *handler() { return DownloadHandler::forProfile(browser->view()->page()->profile()); }

private slots:
    void initTestCase()
    {
        // QSignalSpy stores signal arguments as QVariants, so the pointer type carried by
        // started() has to be known before the first spy is made.
        qRegisterMetaType<frmDownload *>();
        // No port is given, so the system picks a free one and runs side by side do not collide;
        // url() reads it back. The server lives in this thread and answers only while the event
        // loop runs, so tests must wait with QTRY_ macros or a spy's wait(), not by blocking.
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // Documents handed to the system's viewer have file addresses. Recording these keeps a
        // viewer from starting and lets the Open case check what was handed over.
        recorder.install({QStringLiteral("file")});
    }

    // Runs before each test and before each row of a data table, so rows share no window, folder
    // or record.
    void init()
    {
        host = std::make_unique<QWidget>();
        host->resize(600, 450);
        browser = std::make_unique<WebBrowserControl>(corvane::programFolder(), host.get());
        browser->widget()->resize(600, 450);
        host->show();
        folder = std::make_unique<QTemporaryDir>();
        suggested.clear();
        openOrSaveAsked.clear();
        choice = DownloadHandler::Choice::Save;
        recorder.opened.clear();
        // Answers at once instead of showing a dialog, which would hold up the test. It keeps the
        // suggested file name but swaps the folder: a suggestion of "<downloads>/field-notes.txt"
        // becomes "<temporary folder>/field-notes.txt". `folder` is read at the moment of asking.
        handler()->setSaveAsker([this](QWidget *, const QString &path) {
            suggested << path;
            return folder->filePath(QFileInfo(path).fileName());
        });
        handler()->setOpenOrSaveAsker([this](QWidget *, const QString &name) {
            openOrSaveAsked << name;
            return choice;
        });
    }
    // Runs after failed tests too, so a /stall/ download cut short by a failed check does not
    // leave its connection to the next test.
    void cleanup()
    {
        browser.reset();
        host.reset();
        // qDeleteAll() deletes the sockets but leaves their pointers in the list, so the list must
        // be emptied straight after.
        qDeleteAll(server.held);
        server.held.clear();
    }

    // A link that the server offers as an attachment: saved under the name
    // it suggests, with every byte, and nothing else left in the folder.
    void pageDownloadSavedWithSuggestedName()
    {
        // Spies record only what is emitted after they are made, so both are in place before the
        // page is asked for.
        QSignalSpy started(handler(), &DownloadHandler::started);
        QSignalSpy finished(handler(), &DownloadHandler::finished);
        browser->Navigate(server.url(QStringLiteral("/files/notes")).toString());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
        QCOMPARE(suggested.size(), 1);
        QCOMPARE(QFileInfo(suggested.first()).fileName(), QStringLiteral("field-notes.txt"));
        const QString target = folder->filePath(QStringLiteral("field-notes.txt"));
        // The arguments of finished() are: whether the file was saved, its path, and a message
        // that is empty when there is nothing to tell.
        QCOMPARE(finished.first().at(0).toBool(), true);
        QCOMPARE(finished.first().at(1).toString(), target);
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), server.body);
        // Compares the whole folder, not just the one file, so a temporary file left beside the
        // result fails the test.
        QCOMPARE(everything(folder->path()), QStringList{QStringLiteral("field-notes.txt")});
        QCOMPARE(started.size(), 1);
        auto *window = started.first().at(0).value<frmDownload *>();
        QVERIFY(window);
        QVERIFY(window->lblStatus->text().contains(target));
        QCOMPARE(window->cmdCancel->text(), QStringLiteral("Close"));
        QCOMPARE(a11y::controlFaults(window), QStringList());
        QCOMPARE(window->cmdCancel->accessibleName(), QStringLiteral("Close the download window"));
        window->close();
    }

    // A name with characters that reverse or break it is suggested, shown
    // and saved without them, so what the user reads is the file's real type.
    void disguisedNamesAreMadePlain_data()
    {
        QTest::addColumn<QByteArray>("offered"); // percent-encoded UTF-8
        QTest::addColumn<QString>("expected");
        QTest::newRow("right-to-left override") << QByteArray("invoice%E2%80%AEgnp.exe") << QStringLiteral("invoicegnp.exe");
        QTest::newRow("line feed") << QByteArray("line1%0Aline2.txt") << QStringLiteral("line1_line2.txt");
        QTest::newRow("isolate, mark, letter mark") << QByteArray("a%E2%81%A6b%E2%80%8Fc%D8%9Cd.pdf") << QStringLiteral("abcd.pdf");
        QTest::newRow("C1, DEL, tab") << QByteArray("x%C2%85y%7Fz%09w.txt") << QStringLiteral("x_y_z_w.txt");
        QTest::newRow("trailing override") << QByteArray("notes.txt%E2%80%AE") << QStringLiteral("notes.txt");
        // No folder, nothing hidden: what the name would lead into is flattened.
        QTest::newRow("path up to a dot file") << QByteArray("..%2F..%2F.bashrc") << QStringLiteral("_._.._.bashrc");
        QTest::newRow("dot file") << QByteArray(".profile") << QStringLiteral("_profile");
        QTest::newRow("backslash path") << QByteArray("..%5Cstartup%5Crun.bat") << QStringLiteral("_._startup_run.bat");
        QTest::newRow("Arabic name kept") << QByteArray("%D9%83%D8%AA%D8%A7%D8%A8.pdf") << QStringLiteral("\u0643\u062A\u0627\u0628.pdf");
    }
    void disguisedNamesAreMadePlain()
    {
        QFETCH(QByteArray, offered);
        QFETCH(QString, expected);
        QSignalSpy started(handler(), &DownloadHandler::started);
        QSignalSpy finished(handler(), &DownloadHandler::finished);
        browser->Navigate(server.url(QStringLiteral("/named/") + QString::fromLatin1(offered)).toString());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
        QCOMPARE(suggested.size(), 1);
        QCOMPARE(QFileInfo(suggested.first()).fileName(), expected);
        QVERIFY2(finished.first().at(0).toBool(), qPrintable(finished.first().at(2).toString()));
        QCOMPARE(everything(folder->path()), QStringList{expected});
        QCOMPARE(started.size(), 1);
        QPointer<frmDownload> window = started.first().at(0).value<frmDownload *>();
        QVERIFY(window);
        QCOMPARE(window->lblFile->text(), expected);
        window->close();
    }

    // The progress window's words are English; its numbers and units agree
    // with them whatever the system's locale (tst_downloads_arabic runs this
    // under LANG=ar_EG.UTF-8).
    void progressNumbersAgreeWithWords()
    {
        // Built directly, without a handler or a download, so only the wording is tested.
        frmDownload window(QStringLiteral("book.pdf"));
        window.showProgress(1536 * 1024, 3 * 1024 * 1024);
        const QString shown = window.lblStatus->text();
        QVERIFY2(shown.contains(QStringLiteral(" of ")), qPrintable(shown));
        // ASCII alone rules out Arabic-Indic digits and the Arabic decimal separator, and also
        // invisible direction marks or a no-break space between number and unit.
        for (const QChar c : shown)
            QVERIFY2(c.unicode() < 0x80, qPrintable(QStringLiteral("%1 (system locale %2)").arg(shown, QLocale::system().name())));
        // 1536 KiB is 1.5 MiB and the total is 3 MiB. "1.5" with a point also fails a locale that
        // would write a decimal comma.
        QVERIFY2(shown.contains(QStringLiteral("1.5")) && shown.contains(QStringLiteral("3")), qPrintable(shown));
    }

    void cancelLeavesNothing_data()
    {
        QTest::addColumn<bool>("escape"); // else the Cancel button
        QTest::newRow("Cancel button") << false;
        QTest::newRow("Escape key") << true;
    }
    void cancelLeavesNothing()
    {
        QFETCH(bool, escape);
        QSignalSpy started(handler(), &DownloadHandler::started);
        QSignalSpy finished(handler(), &DownloadHandler::finished);
        // /stall/ never completes, so the download is surely still running when the key or the
        // button is pressed.
        handler()->download(server.url(QStringLiteral("/stall/big.bin")), host.get());
        QVERIFY(started.wait(30000));
        QPointer<frmDownload> window = started.first().at(0).value<frmDownload *>();
        // Part of the file has arrived and the window says how much.
        QTRY_VERIFY_WITH_TIMEOUT(window->ProgressBar1->value() > 0, 30000);
        QVERIFY2(window->lblStatus->text().contains(QStringLiteral(" of ")), qPrintable(window->lblStatus->text()));
        QVERIFY(!everything(folder->path()).isEmpty()); // the temporary file
        // While data is arriving it lies under another name. The final name must not exist yet, or
        // a half-finished file could be mistaken for the whole one.
        QVERIFY(!QFileInfo::exists(folder->filePath(QStringLiteral("big.bin"))));
        QCOMPARE(a11y::controlFaults(window), QStringList());
        QCOMPARE(window->cmdCancel->accessibleName(), QStringLiteral("Cancel the download"));
        if (escape)
            QTest::keyClick(window, Qt::Key_Escape);
        else
            QTest::mouseClick(window->cmdCancel, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
        QCOMPARE(finished.first().at(0).toBool(), false);
        QCOMPARE(finished.first().at(2).toString(), QString()); // cancelled: no message
        // The QPointer turns null only when the window has been deleted; a window that was merely
        // hidden would not pass.
        QTRY_VERIFY(window.isNull()); // the window closed itself
        // Checked repeatedly rather than once, as the temporary file may disappear a moment after
        // the window does.
        QTRY_COMPARE(everything(folder->path()), QStringList());
    }

    void droppedConnectionReportedAndNothingLeft()
    {
        QSignalSpy started(handler(), &DownloadHandler::started);
        QSignalSpy finished(handler(), &DownloadHandler::finished);
        handler()->download(server.url(QStringLiteral("/drop/big.bin")), host.get());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
        QCOMPARE(finished.first().at(0).toBool(), false);
        const QString message = finished.first().at(2).toString();
        // The message has to name the file and say that nothing was kept, and must not blame the
        // user: a lost connection is to be told apart from cancelling, which gives no message at
        // all.
        QVERIFY2(message.contains(QStringLiteral("big.bin")) && message.contains(QStringLiteral("failed"))
                     && !message.contains(QStringLiteral("by the user"))
                     && message.contains(QStringLiteral("Nothing was saved")),
                 qPrintable(message));
        QCOMPARE(started.size(), 1); // one window, even when the engine retried
        auto *window = started.first().at(0).value<frmDownload *>();
        QCOMPARE(window->lblStatus->text(), message);
        QCOMPARE(window->cmdCancel->text(), QStringLiteral("Close"));
        QCOMPARE(everything(folder->path()), QStringList());
        window->close();
    }

    // A document of the package, clicked on its page: opened where it lies
    // with the system's viewer, saved as a copy, or left alone.
    void packageDocumentOpenedOrSaved_data()
    {
        QTest::addColumn<DownloadHandler::Choice>("answer");
        QTest::newRow("open") << DownloadHandler::Choice::Open;
        QTest::newRow("save") << DownloadHandler::Choice::Save;
        QTest::newRow("cancel") << DownloadHandler::Choice::Cancel;
    }
    void packageDocumentOpenedOrSaved()
    {
        QFETCH(DownloadHandler::Choice, answer);
        choice = answer;
        // The document's real place in the package. The Open case must hand over this very file
        // and the Save case must match it byte for byte.
        const QString book = corvane::programFile(QStringLiteral("ebooks/home-office-handbook.pdf"));
        QVERIFY(QFileInfo(book).isFile());
        QSignalSpy finished(handler(), &DownloadHandler::finished);
        QSignalSpy loaded(browser->view(), &QWebEngineView::loadFinished);
        QVERIFY(browser->Navigate(corvane::programFile(QStringLiteral("d73251.dat"))));
        // The link can be found only once the page has loaded; before that, querySelector() would
        // return null and click() would throw.
        QVERIFY(loaded.wait(20000));
        QCOMPARE(loaded.first().at(0).toBool(), true);
        bool clicked = false;
        browser->view()->page()->runJavaScript(
            QStringLiteral("document.querySelector('a[href=\"ebooks/home-office-handbook.pdf\"]').click()"),
            [&](const QVariant &) { clicked = true; });
        // This tells only that the script has run. That the click reached the handler is shown by
        // the next check, where the open-or-save question names the document.
        QTRY_VERIFY_WITH_TIMEOUT(clicked, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(openOrSaveAsked, QStringList{QStringLiteral("home-office-handbook.pdf")}, 20000);
        const QString copy = folder->filePath(QStringLiteral("home-office-handbook.pdf"));
        switch (answer) {
        case DownloadHandler::Choice::Open:
            // The handler passes on the path with symbolic links resolved, so the expected address
            // is built from the canonical path as well. No copy is made, hence no save question.
            QCOMPARE(recorder.opened, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(book).canonicalFilePath())});
            QVERIFY(suggested.isEmpty());
            break;
        case DownloadHandler::Choice::Save: {
            QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
            QCOMPARE(finished.first().at(1).toString(), copy);
            QFile original(book), saved(copy);
            QVERIFY(original.open(QIODevice::ReadOnly) && saved.open(QIODevice::ReadOnly));
            QCOMPARE(saved.readAll(), original.readAll());
            QVERIFY(recorder.opened.isEmpty());
            break;
        }
        case DownloadHandler::Choice::Cancel:
            QVERIFY(suggested.isEmpty() && recorder.opened.isEmpty());
            break;
        case DownloadHandler::Choice::Read: // the reader's own test covers Read
            QFAIL("not a row of this table");
        }
        // Save is the one answer that may leave a file, and its case has already compared that
        // file.
        if (answer != DownloadHandler::Choice::Save)
            QCOMPARE(everything(folder->path()), QStringList());
        QVERIFY(browser->LocationURL().endsWith(QStringLiteral("d73251.dat"))); // the page stays
    }

    // A program of the package is only ever saved, never handed to the
    // system to open.
    void packageProgramIsOnlySaved()
    {
        const QString program = corvane::programFile(QStringLiteral("pagewright"));
        QVERIFY(QFileInfo(program).isFile());
        QSignalSpy finished(handler(), &DownloadHandler::finished);
        // Asks for the program by its address in the package's own scheme, without going through a
        // page; programSavedRunnable() takes the way through the link.
        handler()->download(PackageScheme::urlForFile(corvane::programFolder(), program), host.get());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
        QVERIFY(openOrSaveAsked.isEmpty());
        QCOMPARE(finished.first().at(0).toBool(), true);
        // Compares sizes only. That the saved program works is shown by programSavedRunnable(),
        // which starts it.
        QCOMPARE(QFileInfo(finished.first().at(1).toString()).size(), QFileInfo(program).size());
    }

    // A second handler attached to the same profile takes over: each
    // download is offered once.
    void secondHandlerTakesOver()
    {
        QWebEngineProfile *profile = browser->view()->page()->profile();
        // Has its own save question and is destroyed at the end of this test, while the profile
        // lasts until cleanup().
        DownloadHandler second;
        QStringList askedSecond;
        second.setSaveAsker([&](QWidget *, const QString &path) {
            askedSecond << path;
            return folder->filePath(QStringLiteral("second.txt"));
        });
        second.attach(profile);
        QCOMPARE(DownloadHandler::forProfile(profile), &second);
        QSignalSpy finished(&second, &DownloadHandler::finished);
        browser->Navigate(server.url(QStringLiteral("/files/notes")).toString());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
        QCOMPARE(askedSecond.size(), 1);
        QVERIFY(suggested.isEmpty()); // the first handler's question was not asked
        QCOMPARE(everything(folder->path()), QStringList{QStringLiteral("second.txt")});
    }

    // The download window takes the keyboard when it opens, its button first.
    // The offscreen platform activates every window it shows; ctest also runs
    // this case under Xvfb (tst_downloads_x11), where a window must ask.
    void downloadWindowTakesFocus()
    {
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        // The opener has to be active first. Otherwise the check that the download window takes
        // over the focus could pass without any focus having moved.
        host->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(host.get()));
        QSignalSpy started(handler(), &DownloadHandler::started);
        handler()->download(server.url(QStringLiteral("/stall/big.bin")), host.get());
        QVERIFY(started.wait(30000));
        QPointer<frmDownload> window = started.first().at(0).value<frmDownload *>();
        // qWaitForWindowActive is no use here: Qt counts a tool window as
        // active while its opener is, before the window system has moved
        // the focus. Wait for the application's own active window instead.
        QVERIFY(window);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), window.data(), 10000);
        QTRY_COMPARE(QApplication::focusWidget(), window->cmdCancel);
        // The key goes to whatever has the focus, not to the button by name, so it cancels only if
        // the focus is truly on the Cancel button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); // cancels
        QTRY_VERIFY(window.isNull());
    }

    // A program of the package is saved ready to start: run bits where the
    // file can be read, as the file-creation mask allows. Nothing from
    // outside gets any, whatever it holds and whatever its name.
    void programSavedRunnable_data()
    {
        QTest::addColumn<QString>("path"); // on the server; empty: the package's program
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("mode");
        QTest::newRow("package program, umask 022") << "" << "pagewright" << 022 << 0755;
        QTest::newRow("package program, umask 027") << "" << "pagewright" << 027 << 0750;
        QTest::newRow("package program, umask 077") << "" << "pagewright" << 077 << 0700;
        QTest::newRow("text, umask 022") << "/files/notes" << "field-notes.txt" << 022 << 0644;
        QTest::newRow("outside script named .pdf") << "/script/x" << "invoice.pdf" << 022 << 0644;
        QTest::newRow("outside program") << "/program/x" << "tool" << 022 << 0644;
    }
    void programSavedRunnable()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(int, mask);
        QFETCH(int, mode);
        const bool program = path.isEmpty();
        const mode_t before = ::umask(mode_t(mask));
        const auto restore = qScopeGuard([before] { ::umask(before); });
        QSignalSpy finished(handler(), &DownloadHandler::finished);
        if (program) {
            // The Software Downloads page's link, clicked.
            QSignalSpy loaded(browser->view(), &QWebEngineView::loadFinished);
            QVERIFY(browser->Navigate(corvane::programFile(QStringLiteral("d69923.dat"))));
            QVERIFY(loaded.wait(20000));
            bool clicked = false;
            browser->view()->page()->runJavaScript(QStringLiteral("document.querySelector('a[href=\"pagewright\"]').click()"),
                                                   [&](const QVariant &) { clicked = true; });
            QTRY_VERIFY_WITH_TIMEOUT(clicked, 10000);
        } else {
            browser->Navigate(server.url(path).toString());
        }
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
        QCOMPARE(finished.first().at(0).toBool(), true);
        QCOMPARE(finished.first().at(2).toString(), QString()); // no note
        const QString saved = finished.first().at(1).toString();
        QCOMPARE(QFileInfo(saved).fileName(), name);
        QVERIFY(QFileInfo(saved).size() > 0);
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(saved).constData(), &status), 0);
        QCOMPARE(int(status.st_mode & 07777), mode);
        if (program) {
            // And it does start.
            QProcess run;
            run.start(saved, {QStringLiteral("--version")});
            QVERIFY(run.waitForFinished(30000));
            QCOMPARE(run.exitCode(), 0);
        }
    }

    // When the file cannot be written, the message names the real reason,
    // found in the target folder, instead of the engine's vague text.
    void fileProblemNamed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason"); // a pattern
        QTest::newRow("not a folder") << "not a folder" << "is not a folder";
        QTest::newRow("folder removed meanwhile") << "removed" << "the part that had arrived was removed from the folder";
        QTest::newRow("unchangeable folder") << "unchangeable folder" << "cannot be written to: Operation not permitted";
        QTest::newRow("read-only file system") << "read-only" << "cannot be written to: Read-only file system";
        QTest::newRow("full disk") << "full" << "cannot be written to: No space left on device|not enough free space";
    }
    void fileProblemNamed()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString target = folder->filePath(QStringLiteral("target"));
        QString path = QStringLiteral("/files/notes");
        QList<std::function<void()>> undo;
        const auto cleanUp = qScopeGuard([&undo] {
            for (const auto &step : undo)
                step();
        });
        const auto mount = [&](const QString &options) {
            QProcess process;
            process.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                    options, QStringLiteral("tmpfs"), target});
            const bool mounted = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
                                 && process.exitCode() == 0;
            if (mounted)
                undo << [target] { QProcess::execute(QStringLiteral("umount"), {target}); };
            return mounted ? QString() : QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        };
        if (kind == QLatin1String("not a folder")) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (kind == QLatin1String("removed")) {
            QVERIFY(QDir().mkpath(target));
            path = QStringLiteral("/stall/big.bin");
        } else if (kind == QLatin1String("unchangeable folder")) {
            QVERIFY(QDir().mkpath(target));
            const int fd = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_DIRECTORY);
            QVERIFY(fd >= 0);
            // The immutable flag: not even root may add a file (EPERM).
            int before = 0;
            bool set = ::ioctl(fd, FS_IOC_GETFLAGS, &before) == 0;
            int immutable = before | FS_IMMUTABLE_FL;
            set = set && ::ioctl(fd, FS_IOC_SETFLAGS, &immutable) == 0;
            if (set) {
                undo << [fd, before] {
                    int cleared = before;
                    ::ioctl(fd, FS_IOC_SETFLAGS, &cleared);
                    ::close(fd);
                };
            } else {
                ::close(fd);
                QSKIP("cannot make a folder unchangeable here (needs root and a file system with the flag)");
            }
        } else {
            QVERIFY(QDir().mkpath(target));
            const QString failed = mount(kind == QLatin1String("full") ? QStringLiteral("size=256k") : QStringLiteral("ro,size=256k"));
            if (!failed.isEmpty())
                QSKIP(qPrintable(QStringLiteral("cannot mount a file system here: ") + failed));
            if (kind == QLatin1String("full"))
                path = QStringLiteral("/large/big.bin");
        }
        handler()->setSaveAsker([&](QWidget *, const QString &suggestedPath) {
            return target + QLatin1Char('/') + QFileInfo(suggestedPath).fileName();
        });
        QSignalSpy started(handler(), &DownloadHandler::started);
        QSignalSpy finished(handler(), &DownloadHandler::finished);
        handler()->download(server.url(path), host.get());
        if (kind == QLatin1String("removed")) {
            // Part has arrived; the folder goes; then the rest arrives.
            QVERIFY(started.wait(30000));
            auto *window = started.first().at(0).value<frmDownload *>();
            QTRY_VERIFY_WITH_TIMEOUT(window->ProgressBar1->value() > 0, 30000);
            QVERIFY(QDir(target).removeRecursively());
            QTRY_COMPARE(server.held.size(), 1);
            QTcpSocket *socket = server.held.takeFirst();
            socket->write(QByteArray(HttpServer::largeSize - 256 * 1024, 'x'));
            socket->disconnectFromHost();
        }
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
        QCOMPARE(finished.first().at(0).toBool(), false);
        const QString message = finished.first().at(2).toString();
        QVERIFY2(message.contains(QRegularExpression(reason)) && message.contains(target)
                     && message.contains(QStringLiteral("Nothing was saved")),
                 qPrintable(message));
        for (const char *vague : {"General file operation failure", "access restrictions", "Insufficient"})
            QVERIFY2(!message.contains(QLatin1String(vague)), qPrintable(message));
        QCOMPARE(started.size(), 1);
        auto *window = started.first().at(0).value<frmDownload *>();
        QCOMPARE(window->lblStatus->text(), message);
        // All of it shows, above the button, inside the window.
        QLabel *status = window->lblStatus;
        QVERIFY2(status->heightForWidth(status->width()) <= status->height(),
                 qPrintable(QStringLiteral("%1 px of text in %2 px").arg(status->heightForWidth(status->width())).arg(status->height())));
        QVERIFY(status->geometry().bottom() < window->cmdCancel->geometry().top());
        QVERIFY(window->rect().contains(window->cmdCancel->geometry()));
        window->close();
        if (QFileInfo(target).isDir())
            QTRY_VERIFY2(everything(target).isEmpty(), qPrintable(everything(target).join(QStringLiteral(", "))));
    }

    // A name holding a right-to-left override (U+202E) stays inside its part
    // of the download window's sentence.
    void nameCannotTurnTheSentence()
    {
        // Names that a server suggests are stripped of such characters, but a name given as the
        // answer to the save question is kept as it is, so this is how one gets into the sentence.
        handler()->setSaveAsker([this](QWidget *, const QString &) {
            return folder->filePath(QStringLiteral("report\u202Etxt.bin"));
        });
        QSignalSpy started(handler(), &DownloadHandler::started);
        QSignalSpy finished(handler(), &DownloadHandler::finished);
        handler()->download(server.url(QStringLiteral("/drop/big.bin")), host.get());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
        auto *window = started.first().at(0).value<frmDownload *>();
        const QString shown = window->lblStatus->text();
        // Makes sure that the character is really in the text; without it the next check would
        // prove nothing.
        QVERIFY2(shown.contains(QChar(0x202E)), qPrintable(shown));
        const QStringList words{"The", "download", "failed", "connection", "Nothing", "saved"};
        QVERIFY2(readsLeftToRight(shown, window->lblStatus->font(), words), qPrintable(shown));
        // The counter-check: the same sentence without its isolates must fail, which shows that
        // the isolates keep the order and that readsLeftToRight() notices when it is lost.
        QVERIFY(!readsLeftToRight(withoutIsolates(shown), window->lblStatus->font(), words));
        window->close();
    }

    // Qt's own save dialog offers the file's type first, then all files, and
    // shows its columns whole, inside the screen.
    void saveDialogOffersTypeAndFits()
    {
        const QString shown = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        QVERIFY(QDir().mkpath(shown));
        // A long name gives the file list a wide entry, which a column of a fixed default width
        // could cut off.
        QFile existing(QDir(shown).filePath(QStringLiteral("money-habits-that-last-reading-notes.txt")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();
        const auto removeFile = qScopeGuard([&existing] { existing.remove(); });

        // Attached last, so it takes the place of the handler whose questions init() replaced.
        DownloadHandler real; // with its own questions: the real dialog
        real.attach(browser->view()->page()->profile());
        QStringList filters;
        QString selectedFilter, selectedFile;
        QStringList narrow; // columns narrower than what they show
        bool loaded = false, fits = false;
        ModalWatcher watcher([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            if (dialog) {
                filters = dialog->nameFilters();
                selectedFilter = dialog->selectedNameFilter();
                selectedFile = QFileInfo(dialog->selectedFiles().value(0)).fileName();
                auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
                // Collects in `narrow` each column that is too small and returns whether there was
                // none. It is called again and again while the folder is being listed, so the list
                // starts empty each time.
                const auto measure = [&] {
                    narrow.clear();
                    QHeaderView *header = view->header();
                    for (int column = 0; column < header->count(); ++column) {
                        if (header->isSectionHidden(column))
                            continue;
                        // Starts from what the heading needs and grows to the widest cell. If the
                        // heading needs 60, the widest name 180 and the indentation is 20, column
                        // 0 needs 200; at a width of 150 it is noted as "column 0: 150 < 200".
                        int needed = header->sectionSizeHint(column);
                        const QModelIndex root = view->rootIndex();
                        for (int row = 0; row < view->model()->rowCount(root); ++row) {
                            // Only the first column is indented, and only if the view draws
                            // branches for its top level. The size hint of a cell does not include
                            // that space, so it is added here.
                            const int indent = column == 0 && view->rootIsDecorated() ? view->indentation() : 0;
                            needed = std::max(needed, view->sizeHintForIndex(view->model()->index(row, column, root)).width() + indent);
                        }
                        if (header->sectionSize(column) < needed)
                            narrow << QStringLiteral("column %1: %2 < %3").arg(column).arg(header->sectionSize(column)).arg(needed);
                    }
                    // Every column lies inside what the view shows.
                    if (header->length() > view->viewport()->width())
                        narrow << QStringLiteral("columns %1 wide in %2").arg(header->length()).arg(view->viewport()->width());
                    return narrow.isEmpty();
                };
                // The folder is listed in the background: wait until it is, and fitted.
                loaded = view && QTest::qWaitFor([&] {
                    // Rows are required before measuring, as an empty list would fit any width and
                    // end the wait too early.
                    return view->isVisible() && view->model()->rowCount(view->rootIndex()) > 0 && measure();
                }, 10000);
                // Measured once more so that the failure message tells the widths at the end, also
                // when the wait gave up.
                if (view)
                    measure();
                // frameGeometry() counts the title bar and borders, and availableGeometry() leaves
                // out panels, so the whole window has to fit in the space that is free.
                fits = dialog->screen()->availableGeometry().contains(dialog->frameGeometry());
            }
            // Closes whatever modal window came up, even one that is no file dialog; otherwise the
            // download would go on waiting for an answer.
            modal->close();
        });
        QSignalSpy started(&real, &DownloadHandler::started);
        real.download(server.url(QStringLiteral("/files/notes")), host.get());
        QTRY_VERIFY_WITH_TIMEOUT(watcher.seen(), 30000);
        QCOMPARE(filters, (QStringList{QStringLiteral("Plain text document (*.txt)"), QStringLiteral("All Files (*)")}));
        QCOMPARE(selectedFilter, filters.first());
        QCOMPARE(selectedFile, QStringLiteral("field-notes.txt"));
        QVERIFY2(loaded && narrow.isEmpty(), qPrintable(narrow.join(QStringLiteral("; "))));
        QVERIFY(fits);
        QVERIFY(started.isEmpty()); // closing the dialog declined the download
    }

    // A page that starts downloads by itself, one after the other: the first
    // is offered, the second asks once whether the page may download several
    // files, and Block ends the loop, however long the page goes on.
    void pageDownloadingInALoopIsAskedOnce_data()
    {
        QTest::addColumn<bool>("allow");
        QTest::newRow("block") << false;
        QTest::newRow("allow") << true;
    }
    void pageDownloadingInALoopIsAskedOnce()
    {
        QFETCH(bool, allow);
        handler()->setSaveAsker([this](QWidget *, const QString &path) {
            suggested << path;
            return QString(); // the user cancels every save
        });
        QList<QUrl> askedSeveral;
        handler()->setSeveralAsker([&](QWidget *, const QUrl &page) {
            askedSeveral << page;
            return allow;
        });
        QSignalSpy loaded(browser->view(), &QWebEngineView::loadFinished);
        browser->Navigate(server.url(QStringLiteral("/looping")).toString());
        QVERIFY(loaded.wait(20000));
        QSignalSpy requested(browser->view()->page()->profile(), &QWebEngineProfile::downloadRequested);
        constexpr int downloads = 8;
        for (int started = 1; started <= downloads; ++started) {
            browser->view()->page()->runJavaScript(QStringLiteral("next()"));
            QTRY_COMPARE_WITH_TIMEOUT(requested.size(), started, 20000);
        }
        QCOMPARE(askedSeveral, QList<QUrl>{server.url(QStringLiteral("/looping"))});
        QCOMPARE(suggested.size(), allow ? downloads : 1);
    }

    // A click is the user's request: a page's second download then is not
    // asked about.
    void downloadsTheUserClicksAreNotAsked()
    {
        QList<QUrl> askedSeveral;
        handler()->setSeveralAsker([&](QWidget *, const QUrl &page) {
            askedSeveral << page;
            return false;
        });
        QSignalSpy loaded(browser->view(), &QWebEngineView::loadFinished);
        QVERIFY(browser->Navigate(corvane::programFile(QStringLiteral("d69923.dat"))));
        QVERIFY(loaded.wait(20000));
        QSignalSpy finished(handler(), &DownloadHandler::finished);
        for (int click = 1; click <= 3; ++click) {
            QVariant box;
            bool done = false;
            browser->view()->page()->runJavaScript(
                QStringLiteral("(() => { const r = document.querySelector('a[href=\"pagewright\"]').getBoundingClientRect();"
                               " return [r.x + r.width / 2, r.y + r.height / 2]; })()"),
                [&](const QVariant &value) {
                    box = value;
                    done = true;
                });
            QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
            const QVariantList at = box.toList();
            QCOMPARE(at.size(), 2);
            QWidget *target = browser->view()->focusProxy() ? browser->view()->focusProxy() : browser->view();
            const QPoint point(qRound(at.at(0).toDouble()), qRound(at.at(1).toDouble()));
            QTest::mouseMove(target, point);
            QTest::mouseClick(target, Qt::LeftButton, {}, point);
            QTRY_COMPARE_WITH_TIMEOUT(finished.size(), click, 30000);
            // Each arrives under a name of its own.
            handler()->setSaveAsker([this, click](QWidget *, const QString &path) {
                suggested << path;
                return folder->filePath(QStringLiteral("copy-%1").arg(click + 1));
            });
        }
        QCOMPARE(askedSeveral, QList<QUrl>());
        QCOMPARE(suggested.size(), 3);
    }

    void declinedSaveQuestionLeavesNothing()
    {
        // An empty path is how the save question says that the user declined.
        handler()->setSaveAsker([](QWidget *, const QString &) { return QString(); });
        QSignalSpy started(handler(), &DownloadHandler::started);
        handler()->download(server.url(QStringLiteral("/files/notes")), host.get());
        QTRY_VERIFY_WITH_TIMEOUT(suggested.isEmpty() && started.isEmpty() && everything(folder->path()).isEmpty(), 1000);
        // wait() runs the event loop for two seconds and returns false if no signal came. A
        // download that began late, in spite of the refusal, would show up here.
        QVERIFY(!started.wait(2000));
        QCOMPARE(everything(folder->path()), QStringList());
    }
};

int main(int argc, char *argv[])
{
    // Qt WebEngine accepts custom schemes only before the application object exists. QTEST_MAIN
    // would create that object first, so this test has a main() of its own.
    PackageScheme::registerScheme();
    QApplication app(argc, argv);
    // Declared after `app`, so it is destroyed before it; the widgets and the browser it may still
    // hold need a living QApplication.
    tst_Downloads test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_downloads.moc"
