// The download handler against a small HTTP server on 127.0.0.1.
#include "AccessibilityWalk.h"
#include "DownloadHandler.h"
#include "PackageScheme.h"
#include "ProgramFolder.h"
#include "UrlRecorder.h"
#include "WebBrowserControl.h"
#include "frmDownload.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineProfile>

namespace {

// Answers GET requests by path:
//   /files/...  the whole body, offered as an attachment named "field-notes.txt"
//   /stall/...  announces a large body, sends part of it, then waits
//   /drop/...   announces a large body, sends part of it, then hangs up
class HttpServer : public QTcpServer
{
public:
    static constexpr qint64 largeSize = 4 * 1024 * 1024;
    const QByteArray body = QByteArray("Field notes\n").repeated(2000);
    QList<QTcpSocket *> held;

    HttpServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
        });
    }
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

QStringList everything(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

Q_DECLARE_METATYPE(DownloadHandler::Choice)

class tst_Downloads : public QObject
{
    Q_OBJECT

    HttpServer server;
    UrlRecorder recorder;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<WebBrowserControl> browser;
    std::unique_ptr<QTemporaryDir> folder;
    QStringList suggested;      // what the save question was asked with
    QStringList openOrSaveAsked; // file names the open-or-save question named
    DownloadHandler::Choice choice = DownloadHandler::Choice::Save;

    DownloadHandler *handler() { return DownloadHandler::forProfile(browser->view()->page()->profile()); }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<frmDownload *>();
        QVERIFY(server.listen(QHostAddress::LocalHost));
        recorder.install({QStringLiteral("file")});
    }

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
        handler()->setSaveAsker([this](QWidget *, const QString &path) {
            suggested << path;
            return folder->filePath(QFileInfo(path).fileName());
        });
        handler()->setOpenOrSaveAsker([this](QWidget *, const QString &name) {
            openOrSaveAsked << name;
            return choice;
        });
    }
    void cleanup()
    {
        browser.reset();
        host.reset();
        qDeleteAll(server.held);
        server.held.clear();
    }

    // A link that the server offers as an attachment: saved under the name
    // it suggests, with every byte, and nothing else left in the folder.
    void pageDownloadSavedWithSuggestedName()
    {
        QSignalSpy started(handler(), &DownloadHandler::started);
        QSignalSpy finished(handler(), &DownloadHandler::finished);
        browser->Navigate(server.url(QStringLiteral("/files/notes")).toString());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
        QCOMPARE(suggested.size(), 1);
        QCOMPARE(QFileInfo(suggested.first()).fileName(), QStringLiteral("field-notes.txt"));
        const QString target = folder->filePath(QStringLiteral("field-notes.txt"));
        QCOMPARE(finished.first().at(0).toBool(), true);
        QCOMPARE(finished.first().at(1).toString(), target);
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), server.body);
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
        handler()->download(server.url(QStringLiteral("/stall/big.bin")), host.get());
        QVERIFY(started.wait(30000));
        QPointer<frmDownload> window = started.first().at(0).value<frmDownload *>();
        // Part of the file has arrived and the window says how much.
        QTRY_VERIFY_WITH_TIMEOUT(window->ProgressBar1->value() > 0, 30000);
        QVERIFY2(window->lblStatus->text().contains(QStringLiteral(" of ")), qPrintable(window->lblStatus->text()));
        QVERIFY(!everything(folder->path()).isEmpty()); // the temporary file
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
        QTRY_VERIFY(window.isNull()); // the window closed itself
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
        const QString book = corvane::programFile(QStringLiteral("ebooks/home-office-handbook.pdf"));
        QVERIFY(QFileInfo(book).isFile());
        QSignalSpy finished(handler(), &DownloadHandler::finished);
        QSignalSpy loaded(browser->view(), &QWebEngineView::loadFinished);
        QVERIFY(browser->Navigate(corvane::programFile(QStringLiteral("d73251.dat"))));
        QVERIFY(loaded.wait(20000));
        QCOMPARE(loaded.first().at(0).toBool(), true);
        bool clicked = false;
        browser->view()->page()->runJavaScript(
            QStringLiteral("document.querySelector('a[href=\"ebooks/home-office-handbook.pdf\"]').click()"),
            [&](const QVariant &) { clicked = true; });
        QTRY_VERIFY_WITH_TIMEOUT(clicked, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(openOrSaveAsked, QStringList{QStringLiteral("home-office-handbook.pdf")}, 20000);
        const QString copy = folder->filePath(QStringLiteral("home-office-handbook.pdf"));
        switch (answer) {
        case DownloadHandler::Choice::Open:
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
        }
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
        handler()->download(PackageScheme::urlForFile(corvane::programFolder(), program), host.get());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
        QVERIFY(openOrSaveAsked.isEmpty());
        QCOMPARE(finished.first().at(0).toBool(), true);
        QCOMPARE(QFileInfo(finished.first().at(1).toString()).size(), QFileInfo(program).size());
    }

    // A second handler attached to the same profile takes over: each
    // download is offered once.
    void secondHandlerTakesOver()
    {
        QWebEngineProfile *profile = browser->view()->page()->profile();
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

    void declinedSaveQuestionLeavesNothing()
    {
        handler()->setSaveAsker([](QWidget *, const QString &) { return QString(); });
        QSignalSpy started(handler(), &DownloadHandler::started);
        handler()->download(server.url(QStringLiteral("/files/notes")), host.get());
        QTRY_VERIFY_WITH_TIMEOUT(suggested.isEmpty() && started.isEmpty() && everything(folder->path()).isEmpty(), 1000);
        QVERIFY(!started.wait(2000));
        QCOMPARE(everything(folder->path()), QStringList());
    }
};

int main(int argc, char *argv[])
{
    PackageScheme::registerScheme();
    QApplication app(argc, argv);
    tst_Downloads test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_downloads.moc"
