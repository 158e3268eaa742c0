/*
 * Checks the program's start: whether the splash window appears, how its countdown runs, and how
 * it hands over to the main window. StartUp is given a function that makes the main window, and
 * run() then leads either to a splash with five running timers or straight to the main window,
 * depending on the stored FirstRun and SplashScreen. Most tests use a fake browser and emit the
 * timers' signals by hand, so no test of the countdown has to wait for it. The later ones load a
 * page in the real web engine, and one runs the built program as a separate process. Opened links,
 * watched events and the count of main windows are shared by the tests and reset by init().
 */
#include "EngineWarmUp.h"
#include "FakeBrowser.h"
#include "PackageScheme.h"
#include "ProductAddresses.h"
#include "ProgramFolder.h"
#include "SecondaryWindowFixture.h"
#include "SettingsStore.h"
#include "StartUp.h"
#include "UrlRecorder.h"
#include "WebBrowserControl.h"
#include "frmMain.h"
#include "frmSplash.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEngineView>

// Receives what the splash hands to the system's web browser.
// Counts Show events of the splash and Quit events of the application.
class EventWatch : public QObject
{
public:
    int splashShows = 0;
    int quits = 0;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Installed on the application object, the filter sees events for all objects of the main
        // thread, so the splash is picked out by its object name. Renaming that object would leave
        // the count at 0.
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("frmSplash"))
            ++splashShows;
        if (event->type() == QEvent::Quit)
            ++quits;
        // False lets the event continue to its receiver; the filter counts and does not interfere.
        return false;
    }
};

// Members live as long as the whole test run. The functions handed to StartUp capture this object
// and add to mainWindowsMade, so each StartUp is a local of its test and ends first.
class tst_frmSplash : public QObject
{
    Q_OBJECT

    UrlRecorder recorder;
    EventWatch watch;
    int mainWindowsMade = 0;


    // A start-up whose main window has a fake browser; counts main windows made.
    std::unique_ptr<StartUp> makeStartUp()
    {
        // The browser StartUp passes in is dropped, and the main window gets a fake one of its
        // own. No warm-up function is given either, so these tests do not start the web engine.
        return std::make_unique<StartUp>([this](std::unique_ptr<BrowserControl>) {
            ++mainWindowsMade;
            return std::make_unique<frmMain>(std::make_unique<FakeBrowser>());
        });
    }

    static QList<QTimer *> timers(frmSplash *splash)
    {
        return {splash->Timer1, splash->Timer2, splash->Timer3, splash->Timer4, splash->Timer5};
    }
    // Emits the timer's signal without involving its clock. A single-shot timer fired this way
    // stays active unless the connected handler stops it, which is what the isActive() checks
    // after a call rely on.
    static void fire(QTimer *timer) { QVERIFY(QMetaObject::invokeMethod(timer, "timeout")); }
    // The colour a label's text is drawn in.
    static QColor textColour(const QLabel *label) { return label->palette().color(label->foregroundRole()); }

private slots:
    void initTestCase()
    {
        recorder.install({QStringLiteral("http"), QStringLiteral("https")});
        qApp->installEventFilter(&watch);
        // A precondition for programKeepsRunningAfterTheHandOver: with this property off, closing
        // the last window could not end the program and that test would prove nothing.
        QVERIFY(QGuiApplication::quitOnLastWindowClosed());
    }
    void cleanupTestCase()
    {
        recorder.uninstall();
    }
    void init()
    {
        // The store's folder may not exist in a new profile, and tests write the store before the
        // program has had a chance to create it.
        QDir().mkpath(QFileInfo(fixture::storePath()).absolutePath());
        QFile::remove(fixture::storePath());
        recorder.opened.clear();
        watch.splashShows = 0;
        watch.quits = 0;
        mainWindowsMade = 0;
    }

    // FirstRun absent or reading as 1 makes this a first run, which stores FirstRun 0 and
    // SplashScreen 1. Whether the splash shows is decided on the SplashScreen value read before
    // that: with FirstRun absent and SplashScreen 0 it stays away this time, and the stored 1
    // brings it at the next start.
    void firstRunRuleOverStoredPairs_data()
    {
        QTest::addColumn<QString>("firstRun"); // null: absent
        QTest::addColumn<QString>("splashScreen");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("styled");
        QTest::addColumn<QString>("firstRunAfter");
        QTest::addColumn<QString>("splashScreenAfter");
        const QString absent;
        QTest::newRow("fresh profile") << absent << absent << true << true << "0" << "1";
        QTest::newRow("first run, splash off: decided on the value read") << absent << "0" << false << false << "0" << "1";
        QTest::newRow("first run stored as 1, splash off") << "1" << "0" << false << false << "0" << "1";
        QTest::newRow("not first, splash off") << "0" << "0" << false << false << "0" << "0";
        QTest::newRow("not first, splash on") << "0" << "1" << true << true << "0" << "1";
        QTest::newRow("01 and 00 read as 1 and 0") << "01" << "00" << false << false << "0" << "1";
        // Two separate tests of SplashScreen are told apart here: anything that does not read as 0
        // shows the splash, but the links are restyled just for a value reading as 1.
        QTest::newRow("splash another number: shown, links as designed") << "0" << "2" << true << false << "0" << "2";
        QTest::newRow("first run, splash another number") << absent << "2" << true << false << "0" << "1";
        // A FirstRun of 5 is not a first run, and it is left in the store as it stands.
        QTest::newRow("first run another number: no reset") << "5" << "1" << true << true << "5" << "1";
        QTest::newRow("splash not a number: shown, links as designed") << "0" << "on" << true << false << "0" << "on";
    }
    void firstRunRuleOverStoredPairs()
    {
        QFETCH(QString, firstRun);
        QFETCH(QString, splashScreen);
        QFETCH(bool, shown);
        QFETCH(bool, styled);
        QFETCH(QString, firstRunAfter);
        QFETCH(QString, splashScreenAfter);
        fixture::store("FirstRun", firstRun);
        fixture::store("SplashScreen", splashScreen);

        auto startUp = makeStartUp();
        startUp->run();
        // A splash that is switched off is never made.
        frmSplash *splash = startUp->splash();
        QCOMPARE(splash != nullptr, shown);

        QCOMPARE(fixture::stored("FirstRun"), firstRunAfter);
        QCOMPARE(fixture::stored("SplashScreen"), splashScreenAfter);
        QCOMPARE(watch.splashShows, shown ? 1 : 0);
        // One window or the other: with the splash shown, the main window is not made until the
        // hand-over.
        QCOMPARE(mainWindowsMade, shown ? 0 : 1);
        QCOMPARE(startUp->mainWindow() != nullptr, !shown);
        if (shown) {
            QVERIFY(splash->isVisible());
            // The five timers run side by side from the start instead of each starting the next;
            // their intervals are therefore all measured from the same moment.
            for (QTimer *timer : timers(splash))
                QVERIFY(timer->isActive());
            for (QLabel *link : {splash->Label2, splash->Label7, splash->Label14}) {
                QCOMPARE(textColour(link), styled ? QColor(0, 0, 255) : QColor(0, 0, 192));
                QVERIFY(link->font().underline());
                QCOMPARE(link->cursor().shape() != Qt::ArrowCursor, styled);
            }
        } else {
            QVERIFY(startUp->mainWindow()->isVisible());
        }
    }

    void windowLook()
    {
        auto startUp = makeStartUp();
        startUp->run();
        frmSplash *splash = startUp->splash();
        QCOMPARE(splash->size(), QSize(488, 334));
        QCOMPARE(splash->minimumSize(), splash->maximumSize());
        const Qt::WindowFlags flags = splash->windowFlags();
        // The mask separates the window type from the hint bits stored in the same flags value.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
        // This hint turns off the default title bar decorations, so that just the hints asked for
        // by name apply; the next line checks that title, close button and system menu are not
        // among them.
        QVERIFY(flags & Qt::CustomizeWindowHint);
        QVERIFY(!(flags & (Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint)));
        // The picture is wider than the window: it runs from -8 to 492 in a window 488 wide, so 8
        // pixels are cut off on the left and 4 on the right.
        QCOMPARE(splash->Image1->geometry(), QRect(-8, 0, 500, 144));
        QVERIFY(!splash->Image1->pixmap().isNull());
        QCOMPARE(splash->Image1->pixmap().size(), QSize(500, 144));
        QVERIFY(splash->Command1->isDefault());
        QCOMPARE(splash->Label2->text(), corvane::addresses::vendorHost);
        QCOMPARE(splash->Label7->text(), corvane::addresses::vendorSupportEmail);
        QCOMPARE(splash->Label14->text(), QStringLiteral("Corvane eBook Package Affiliate Program"));
        QVERIFY(!splash->Label1->text().isEmpty());
        // The countdown is drawn over the banner.
        QVERIFY(splash->Image1->geometry().contains(splash->Label4->geometry()));
        QVERIFY(!splash->Label4->autoFillBackground());
        // Sibling widgets are drawn in the order of the parent's child list, so the label has to
        // come after the picture or the banner would cover it.
        QCOMPARE(splash->children().indexOf(splash->Label4) > splash->children().indexOf(splash->Image1), true);
        const QRect available = splash->screen()->availableGeometry();
        // One pixel of play is allowed because the centre of an even-sized rectangle is rounded to
        // a whole pixel.
        QVERIFY(qAbs(splash->frameGeometry().center().x() - available.center().x()) <= 1);
        QVERIFY(qAbs(splash->frameGeometry().center().y() - available.center().y()) <= 1);
    }

    void countdownTextsInOrder()
    {
        auto startUp = makeStartUp();
        startUp->run();
        frmSplash *splash = startUp->splash();
        QCOMPARE(splash->Label4->text(), QStringLiteral("Closing in 5 seconds"));

        // Listed in the order they go off, which is the reverse of their numbers. Timer5 goes off
        // 1 second after the start and leaves 4, and so on down to Timer2 at 4 seconds, which
        // leaves 1.
        const struct {
            QTimer *timer;
            int interval;
            const char *text;
        } steps[] = {
            {splash->Timer5, 1000, "Closing in 4 seconds"},
            {splash->Timer4, 2000, "Closing in 3 seconds"},
            {splash->Timer3, 3000, "Closing in 2 seconds"},
            {splash->Timer2, 4000, "Closing in 1 second"},
        };
        for (const auto &step : steps) {
            QCOMPARE(step.timer->interval(), step.interval);
            QVERIFY(step.timer->isSingleShot());
            fire(step.timer);
            // The signal was emitted by hand with most of the interval still to run, so an
            // inactive timer here means the handler stopped it.
            QVERIFY(!step.timer->isActive());
            QCOMPARE(splash->Label4->text(), QString::fromLatin1(step.text));
            QVERIFY(splash->isVisible());
            QCOMPARE(mainWindowsMade, 0);
        }

        QCOMPARE(splash->Timer1->interval(), 5000);
        // Attached just before the last tick, so the single signal counted belongs to Timer1
        // ending the countdown.
        QSignalSpy handedOver(startUp.get(), &StartUp::handedOver);
        fire(splash->Timer1);
        QVERIFY(!splash->Timer1->isActive());
        QVERIFY(!splash->isVisible());
        QCOMPARE(handedOver.size(), 1);
        QCOMPARE(mainWindowsMade, 1);
        QVERIFY(startUp->mainWindow()->isVisible());

        fire(splash->Timer1); // a stray second tick makes no second main window
        QCOMPARE(mainWindowsMade, 1);
    }

    void keysInTheFirstSecond_data()
    {
        // The key travels through the data table as an int and is cast back to Qt::Key when it is
        // sent.
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("handsOver");
        QTest::newRow("Return presses Continue") << int(Qt::Key_Return) << true;
        QTest::newRow("Enter presses Continue") << int(Qt::Key_Enter) << true;
        QTest::newRow("Space on the focused Continue") << int(Qt::Key_Space) << true;
        QTest::newRow("Escape does nothing") << int(Qt::Key_Escape) << false;
    }
    void keysInTheFirstSecond()
    {
        QFETCH(int, key);
        QFETCH(bool, handsOver);
        auto startUp = makeStartUp();
        startUp->run();
        frmSplash *splash = startUp->splash();
        splash->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(splash));
        // Continue must have the focus without any help from the test, otherwise the Space row
        // would press nothing.
        QCOMPARE(QApplication::focusWidget(), splash->Command1);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(splash->isVisible(), !handsOver);
        QCOMPARE(mainWindowsMade, handsOver ? 1 : 0);
        // All five timers have to agree with the outcome: stopped after a hand-over, and all still
        // running after Escape, which must not disturb the countdown.
        for (QTimer *timer : timers(splash))
            QCOMPARE(timer->isActive(), !handsOver);
        QCOMPARE(splash->Label4->text(), QStringLiteral("Closing in 5 seconds"));
    }

    void continueInTheFirstSecondStopsEveryTimer()
    {
        auto startUp = makeStartUp();
        startUp->run();
        // Held as a QPointer because the splash is deleted later in this test. The deletion waits
        // for the event loop, so the label and the timers can still be read straight after the
        // click.
        QPointer<frmSplash> splash = startUp->splash();
        QTest::mouseClick(splash->Command1, Qt::LeftButton);

        QCOMPARE(splash->Label4->text(), QStringLiteral("Closing in 5 seconds"));
        for (QTimer *timer : timers(splash))
            QVERIFY2(!timer->isActive(), qPrintable(timer->objectName()));
        QVERIFY(!splash->isVisible());
        QCOMPARE(mainWindowsMade, 1);
        QVERIFY(startUp->mainWindow()->isVisible());
        // The splash is discarded once its handler has returned.
        QTRY_VERIFY(splash.isNull());
        QCOMPARE(startUp->splash(), nullptr);
    }

    void closeRequestCountsAsContinue()
    {
        auto startUp = makeStartUp();
        startUp->run();
        frmSplash *splash = startUp->splash();
        // close() returns true when the request was accepted, so the splash may not refuse it, and
        // the main window has to follow just as it does after a click on Continue.
        QVERIFY(splash->close()); // as the window manager's Alt+F4
        QVERIFY(!splash->isVisible());
        QCOMPARE(mainWindowsMade, 1);
        for (QTimer *timer : timers(splash))
            QVERIFY(!timer->isActive());
    }

    void linksOpenWithoutStoppingTheCountdown_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("address");
        QTest::newRow("website") << "Label2" << corvane::addresses::vendorPage(QStringLiteral("/"));
        // Label7 displays the support e-mail address, but a click on it opens the contact page and
        // not a mail address.
        QTest::newRow("contact page") << "Label7" << corvane::addresses::vendorPage(corvane::addresses::pathContact);
        QTest::newRow("affiliate programme") << "Label14" << corvane::addresses::vendorPage(corvane::addresses::pathAffiliates);
    }
    void linksOpenWithoutStoppingTheCountdown()
    {
        QFETCH(QString, link);
        QFETCH(QString, address);
        auto startUp = makeStartUp();
        startUp->run();
        frmSplash *splash = startUp->splash();
        // Moves the text on to 4 seconds first, so that a click restarting the countdown would
        // show up as a return to 5.
        fire(splash->Timer5);
        const int remaining = splash->Timer1->remainingTime();

        auto *label = splash->findChild<QLabel *>(link);
        QVERIFY(label);
        QTest::mouseClick(label, Qt::LeftButton);
        // Comparing the whole list also shows that one click opens the address once.
        QCOMPARE(recorder.opened, QList<QUrl>{QUrl(address)});

        QVERIFY(splash->isVisible());
        QCOMPARE(mainWindowsMade, 0);
        QCOMPARE(splash->Label4->text(), QStringLiteral("Closing in 4 seconds"));
        // Timer5 is left out because firing it above already stopped it.
        for (QTimer *timer : {splash->Timer1, splash->Timer2, splash->Timer3, splash->Timer4})
            QVERIFY(timer->isActive());
        QVERIFY(splash->Timer1->remainingTime() <= remaining); // not restarted
        // The next step still works after the click, so the countdown was neither stopped nor set
        // back.
        fire(splash->Timer4);
        QCOMPARE(splash->Label4->text(), QStringLiteral("Closing in 3 seconds"));
    }

    // The splash closes before the main window shows: the event loop must
    // not take that for the last window closing.
    void programKeepsRunningAfterTheHandOver_data()
    {
        QTest::addColumn<QString>("splashScreen");
        QTest::addColumn<QString>("how");
        QTest::newRow("Continue") << "1" << "Continue";
        QTest::newRow("countdown ends") << "1" << "Timer1";
        QTest::newRow("splash skipped") << "0" << "";
    }
    void programKeepsRunningAfterTheHandOver()
    {
        QFETCH(QString, splashScreen);
        QFETCH(QString, how);
        // FirstRun 0 keeps the first-run reset out of these rows.
        fixture::store("FirstRun", QStringLiteral("0"));
        fixture::store("SplashScreen", splashScreen);
        // Counts the signal behind an automatic quit, so a quit that was merely requested at the
        // hand-over is noticed even if the loop ends in some other way.
        QSignalSpy lastWindowClosed(qApp, &QGuiApplication::lastWindowClosed);
        auto startUp = makeStartUp();

        // The application's own loop: only that one quits on the last window.
        QTimer::singleShot(0, qApp, [&] {
            startUp->run();
            if (how == QLatin1String("Continue"))
                startUp->splash()->Command1->click();
            else if (how == QLatin1String("Timer1"))
                fire(startUp->splash()->Timer1);
            // Queued behind anything the hand-over posted, a quit included.
            QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(42); }, Qt::QueuedConnection);
        });
        // Ends the loop with code 1 after 30 seconds if the queued exit is never reached, so a
        // hang becomes a failed comparison.
        QTimer watchdog;
        watchdog.callOnTimeout(qApp, [] { QCoreApplication::exit(1); });
        watchdog.start(30000);
        // The code tells who ended the loop: 42 is the test's own exit, a quit on the last window
        // would give 0, and the watchdog gives 1.
        QCOMPARE(QCoreApplication::exec(), 42);

        QCOMPARE(watch.quits, 0);
        QCOMPARE(lastWindowClosed.size(), 0);
        QCOMPARE(mainWindowsMade, 1);
        QVERIFY(startUp->mainWindow()->isVisible());
        QTRY_COMPARE(startUp->splash(), nullptr);
    }

    // With the web engine warmed up during the countdown, the main window gets
    // the warmed browser, and what it shows is as without warm-up.
    void warmUpChangesNothingVisible()
    {
        // An observing pointer only. The browser belongs to the warm-up object first and to the
        // main window after the hand-over, and the test compares addresses to see that it is the
        // same one.
        BrowserControl *warmed = nullptr;
        StartUp startUp([](std::unique_ptr<BrowserControl> browser) { return std::make_unique<frmMain>(std::move(browser)); },
                        [&warmed] {
                            auto warmUp = std::make_unique<EngineWarmUp>(corvane::programFolder());
                            warmed = warmUp->browser();
                            return warmUp;
                        });
        startUp.run();
        // The warm-up need not have started when run() returns, so the test lets events run until
        // the second function has been called.
        QTRY_VERIFY(warmed);
        auto *warmView = qobject_cast<QWebEngineView *>(warmed->widget());
        QVERIFY(warmView);
        QVERIFY(!warmView->isVisible());
        QSignalSpy warmLoaded(warmView, &QWebEngineView::loadFinished);
        // The wait allows a minute, but the splash must still be showing afterwards, so the page
        // has to finish loading within the 5 seconds of the countdown.
        QVERIFY(warmLoaded.wait(60000));
        QVERIFY(startUp.splash()->isVisible()); // still counting down

        // Created after the warm-up's load has ended, so anything it counts is a load caused by
        // the hand-over.
        QSignalSpy loadStarted(warmView, &QWebEngineView::loadStarted);
        startUp.splash()->Command1->click();
        frmMain *main = startUp.mainWindow();
        QVERIFY(main);
        QCOMPARE(main->WebBrowser1, warmed);
        // The window keeps the page the warm-up loaded: no second load.
        QTest::qWait(0);
        QCOMPARE(loadStarted.size(), 0);

        QCOMPARE(warmView->parentWidget(), main->centralwidget);
        QVERIFY(warmView->isVisible());
        // 88 pixels are 1320 twips at 15 to the pixel, the place below the address row that the
        // view has without a warm-up.
        QCOMPARE(warmView->y(), 88);
        QCOMPARE(warmed->LocationURL(), QStringLiteral("pack:/d11314.dat"));
        // One history entry means that no blank or repeated page was left behind it, so GoBack has
        // nowhere to go and returns false.
        QCOMPARE(warmView->history()->count(), 1);
        QVERIFY(!warmed->GoBack());
    }

    // Splash switched off: the main window is made at once around a browser
    // of its own, which loads the Main Page once.
    void splashOffLoadsTheMainPageOnce()
    {
        fixture::store("FirstRun", QStringLiteral("0"));
        fixture::store("SplashScreen", QStringLiteral("0"));
        // A warm-up function is supplied here too, so the test covers the case where one is
        // available but the splash that would give it time is skipped.
        StartUp startUp([](std::unique_ptr<BrowserControl> browser) { return std::make_unique<frmMain>(std::move(browser)); },
                        [] { return std::make_unique<EngineWarmUp>(corvane::programFolder()); });
        startUp.run();
        QCOMPARE(startUp.splash(), nullptr);
        frmMain *main = startUp.mainWindow();
        QVERIFY(main && main->isVisible());
        auto *view = qobject_cast<QWebEngineView *>(main->WebBrowser1->widget());
        QVERIFY(view);
        // Attaching the spy after run() misses nothing, because the engine reports the end of a
        // load through the event loop, which has not run since.
        QSignalSpy loads(view, &QWebEngineView::loadFinished);
        QVERIFY(loads.wait(60000));
        QCOMPARE(loads.first().first().toBool(), true);
        QCOMPARE(main->WebBrowser1->LocationURL(), QStringLiteral("pack:/d11314.dat"));
        QCOMPARE(view->history()->count(), 1);
        // Lets events already waiting be handled, so a second load that had finished by then would
        // be counted below.
        QTest::qWait(0);
        QCOMPARE(loads.size(), 1);
    }

    // The shipped program: splash, countdown, hand-over, Main Page, and still
    // running afterwards.
    void shippedProgramRunsOnAfterTheHandOver()
    {
        fixture::store("FirstRun", QStringLiteral("0"));
        fixture::store("SplashScreen", QStringLiteral("1"));
        QProcess packview;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Both debug categories are switched on because their messages are the one view the test
        // has into the other process: it waits for and compares pieces of this text.
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("packview.page.debug=true;packview.startup.debug=true"));
        packview.setProcessEnvironment(env);
        // Qt writes its log messages to the error channel by default; merging the channels brings
        // them into what readAll() returns.
        packview.setProcessChannelMode(QProcess::MergedChannels);
        QByteArray output;
        // Output arrives in pieces that can break anywhere, so it is collected in one array and
        // the searches look through all of it.
        connect(&packview, &QProcess::readyRead, this, [&] { output += packview.readAll(); });
        packview.start(corvane::programFile(QStringLiteral("packview")), {});
        QVERIFY(packview.waitForStarted());

        QTRY_VERIFY_WITH_TIMEOUT(output.contains("packview.startup: hand-over"), 60000);
        const qsizetype handOver = output.indexOf("packview.startup: hand-over");
        QVERIFY(output.indexOf("packview.startup: splash shown") < handOver);
        // The page the warm-up loaded during the countdown is the one shown.
        QTRY_VERIFY_WITH_TIMEOUT(output.contains("loaded pack:/d11314.dat"), 60000);
        // Closing the splash does not end the program: it is still running
        // a while after the hand-over.
        QSignalSpy ended(&packview, &QProcess::finished);
        // wait() returns false when the 3 seconds pass without the finished signal, which is the
        // wanted result.
        QVERIFY(!ended.wait(3000));
        QCOMPARE(packview.state(), QProcess::Running);
        // The program would go on running by itself, so it is ended here, and the wait makes sure
        // it is gone before the QProcess object is destroyed.
        packview.kill();
        packview.waitForFinished();
    }
};

// Written out because QTEST_MAIN would create the application first, while the web engine requires
// custom URL schemes to be registered before that. The test object is declared after the
// application, so it is destroyed while the application still exists.
int main(int argc, char *argv[])
{
    PackageScheme::registerScheme(); // before the application object exists
    QApplication app(argc, argv);
    tst_frmSplash test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_frmsplash.moc"
