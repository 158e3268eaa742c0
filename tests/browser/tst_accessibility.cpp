// Every window of packview, as a screen reader sees it: the walk starts at the
// splash screen and at the main window (over a fake browser) and presses every
// command, button and link, reaching the windows they open.

#include "AccessibilityWalk.h"
#include "SecondaryWindowFixture.h"
#include "MainWindowLogic.h"
#include "ProgramFolder.h"
#include "frmSplash.h"

#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

class tst_Accessibility : public QObject
{
    Q_OBJECT

    UrlRecorder recorder;
    QTcpServer hangUp;

    // Explores `window`, showing it again whenever a press closed it.
    static void exploreToTheEnd(a11y::WindowExplorer &explorer, QWidget *window)
    {
        for (int opening = 0; opening < 50; ++opening) {
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            if (explorer.explore(window))
                return;
        }
        QFAIL("the window closes before the walk gets through it");
    }

private slots:
    void initTestCase()
    {
        // Outside links are recorded, not opened.
        recorder.install({QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("about"),
                          QStringLiteral("mailto")});
        // What the program itself fetches goes to a local port that hangs up.
        QVERIFY(hangUp.listen(QHostAddress::LocalHost));
        connect(&hangUp, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = hangUp.nextPendingConnection()) {
                socket->abort();
                socket->deleteLater();
            }
        });
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), hangUp.serverPort()));
        fixture::clearStore();
    }

    void cleanupTestCase()
    {
        recorder.uninstall();
    }

    // Every control a person operates, in every window the program can open,
    // has a name that says what it does and is reached by the keyboard.
    void everyWindowNamesItsControls()
    {
        QStringList faults;
        a11y::WindowExplorer explorer;
        explorer.onWindow = [&faults](QWidget *window) {
            for (const QString &fault : a11y::controlFaults(window))
                faults << a11y::windowKey(window) + QStringLiteral(": ") + fault;
        };
        // They end the program at once (tst_frmmain covers them); the
        // reader's Print opens Qt's own print dialog (tst_reader_faults
        // prints through the reader).
        explorer.neverPress = {QStringLiteral("mnuExit"), QStringLiteral("tbExit"), QStringLiteral("mnuPrintBook")};

        {
            frmSplash splash([] {});
            exploreToTheEnd(explorer, &splash);
            splash.close();
        }
        auto [browser, main] = fixture::makeMainWindow();
        exploreToTheEnd(explorer, main.get());

        qInfo().noquote() << "windows reached:\n " << explorer.reached.join(QStringLiteral("\n  "));
        // The walk gets through to the windows that exist today.
        for (const char *form : {"frmSplash", "frmMain", "frmOptions", "frmBookmarks", "frmReader"})
            QVERIFY2(std::any_of(explorer.reached.cbegin(), explorer.reached.cend(),
                                 [form](const QString &key) { return key.startsWith(QLatin1String(form)); }),
                     form);
        QVERIFY(!recorder.opened.isEmpty()); // links were pressed
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // Tab runs down the navigation panel, then the address row, the page and
    // the search row; Enter and Space act on a focused link as a click does.
    void keyboardWorksTheMainWindow()
    {
        auto [browser, main] = fixture::makeMainWindow();
        browser->widget()->setFocusPolicy(Qt::StrongFocus); // as the web view takes the focus
        main->show();
        QVERIFY(QTest::qWaitForWindowActive(main.get()));
        main->lblnav1->setFocus(Qt::TabFocusReason);
        QStringList visited;
        for (int step = 0; step < 20; ++step) {
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(focus);
            visited << focus->objectName();
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        const QStringList round{"lblnav1", "lblnav2", "lblnav8", "lblnav3", "lblnav4", "lblnav5", "lblnav6",
                                "lblnav7", "Image1", "UrlBox", "UrlGo", "WebBrowser1", "SearchWeb",
                                "SearchTerms", "SearchGo", "Ad1"};
        QCOMPARE(visited.mid(0, round.size()), round);
        QCOMPARE(visited.at(round.size()), round.first()); // and round again

        browser->calls.clear();
        main->lblnav2->setFocus(Qt::TabFocusReason);
        QTest::keyClick(main->lblnav2, Qt::Key_Return);
        main->lblnav8->setFocus(Qt::TabFocusReason);
        QTest::keyClick(main->lblnav8, Qt::Key_Space);
        QCOMPARE(browser->calls,
                 QStringList({QStringLiteral("Navigate ") + corvane::programFile(MainWindowLogic::ebookDownloadsFile),
                              QStringLiteral("Navigate ") + corvane::programFile(MainWindowLogic::softwareDownloadsFile)}));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(main->Command1));
    }
};

QTEST_MAIN(tst_Accessibility)
#include "tst_accessibility.moc"
