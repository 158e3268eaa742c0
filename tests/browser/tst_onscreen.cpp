// Every window of packview opened under a real window manager (openbox on
// Xvfb; see CMakeLists.txt for the screens and scales): its frame, title
// bar included, lies inside the screen's available area, and a window too
// large for the screen shows its last control inside it.
#include "FakeBrowser.h"
#include "OnScreen.h"
#include "ProgramFolder.h"
#include "frmAbout.h"
#include "frmBookmarks.h"
#include "frmMain.h"
#include "frmOptions.h"
#include "frmDownload.h"
#include "frmReader.h"
#include "frmReadme.h"
#include "frmSplash.h"
#include "frmSystemInfo.h"
#include "frmTermsOfUse.h"
#include "frmUpdate.h"

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <functional>
#include <memory>

namespace {

bool x11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

bool wayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// What the window manager lets the user do with a window, as `xprop` reads
// it off the X server (_NET_WM_ALLOWED_ACTIONS); empty until it is set.
QStringList allowedActions(const QWidget *window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window->winId()),
                                          QStringLiteral("_NET_WM_ALLOWED_ACTIONS")});
    if (!xprop.waitForFinished(10000) || xprop.exitCode() != 0)
        return {};
    const QString line = QString::fromLatin1(xprop.readAllStandardOutput()).trimmed();
    const qsizetype equals = line.indexOf(QLatin1String(" = "));
    if (equals < 0)
        return {};
    return line.mid(equals + 3).split(QStringLiteral(", "));
}

// With ONSCREEN_SHOTS naming a folder, the whole screen as the window
// system shows it (frames included) is saved there for each window, to look at.
void saveScreenshot(QWidget *window, const char *row)
{
    const QString folder = qEnvironmentVariable("ONSCREEN_SHOTS");
    if (folder.isEmpty())
        return;
    const QScreen *screen = window->screen();
    const qreal scale = screen->devicePixelRatio();
    const QString name = QStringLiteral("%1/%2%3x%4-x%5-%6.png")
                             .arg(folder, wayland() ? QStringLiteral("wayland-") : QString())
                             .arg(qRound(screen->size().width() * scale))
                             .arg(qRound(screen->size().height() * scale))
                             .arg(scale)
                             .arg(QString::fromLatin1(row).replace(QLatin1Char(' '), QLatin1Char('-')));
    window->repaint(); // painted before the picture is taken
    QCoreApplication::processEvents();
    if (wayland())
        QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd \"$(mktemp -d)\" && weston-screenshooter && mv wayland-screenshot-*.png \"$0\""), name});
    else
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), name});
}

} // namespace

class tst_OnScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!x11() && !wayland())
            QSKIP("needs an X server with a window manager or a Wayland compositor (tst_onscreen_*)");
    }

    // The splash is a picture alone: no title bar, no buttons.
    void splashHasNoFrame()
    {
        frmSplash splash([] {});
        splash.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splash, 20000));
        QVERIFY(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(splash.windowHandle()->frameMargins(), QMargins());
    }

    void windowInsideAvailableArea_data()
    {
        QTest::addColumn<std::function<QWidget *()>>("make");
        QTest::addColumn<QString>("lastControl"); // must show whole on the screen; empty: none named
        using Make = std::function<QWidget *()>;
        QTest::newRow("main window") << Make([] { return new frmMain(std::make_unique<FakeBrowser>()); }) << QString();
        QTest::newRow("readme") << Make([] { return new frmReadme; }) << QStringLiteral("Command1");
        QTest::newRow("terms of use") << Make([] { return new frmTermsOfUse; }) << QStringLiteral("Command1");
        QTest::newRow("about") << Make([] { return new frmAbout; }) << QString();
        QTest::newRow("options") << Make([] { return new frmOptions; }) << QStringLiteral("Command1");
        QTest::newRow("bookmarks") << Make([] { return new frmBookmarks; }) << QString();
        QTest::newRow("system information") << Make([] { return new frmSystemInfo; }) << QString();
        QTest::newRow("update") << Make([] { return new frmUpdate; }) << QString();
        QTest::newRow("reader") << Make([] { return new frmReader(corvane::programFolder()); }) << QString();
    }

    // A window of a fixed size says so to the window manager, which then
    // offers no maximising (nor resizing); the reader, which resizes, keeps both.
    void fixedWindowsCannotBeMaximised_data()
    {
        QTest::addColumn<std::function<QWidget *()>>("make");
        QTest::addColumn<bool>("resizable");
        using Make = std::function<QWidget *()>;
        QTest::newRow("main window") << Make([] { return new frmMain(std::make_unique<FakeBrowser>()); }) << false;
        QTest::newRow("splash") << Make([] { return new frmSplash([] {}); }) << false;
        QTest::newRow("readme") << Make([] { return new frmReadme; }) << false;
        QTest::newRow("terms of use") << Make([] { return new frmTermsOfUse; }) << false;
        QTest::newRow("about") << Make([] { return new frmAbout; }) << false;
        QTest::newRow("options") << Make([] { return new frmOptions; }) << false;
        QTest::newRow("bookmarks") << Make([] { return new frmBookmarks; }) << false;
        QTest::newRow("system information") << Make([] { return new frmSystemInfo; }) << false;
        QTest::newRow("update") << Make([] { return new frmUpdate; }) << false;
        QTest::newRow("download") << Make([] { return new frmDownload(QStringLiteral("book.pdf")); }) << false;
        QTest::newRow("reader") << Make([] { return new frmReader(corvane::programFolder()); }) << true;
    }
    void fixedWindowsCannotBeMaximised()
    {
        QFETCH(std::function<QWidget *()>, make);
        QFETCH(bool, resizable);
        std::unique_ptr<QWidget> window(make());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get(), 20000));
        QCOMPARE(window->minimumSize() != window->maximumSize(), resizable);
        QCOMPARE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint), resizable);
        if (wayland())
            return; // the compositor takes the equal smallest and largest sizes as fixed
        // The window manager has taken the window and published what it allows.
        QStringList actions;
        QTRY_VERIFY_WITH_TIMEOUT((actions = allowedActions(window.get())).contains(QStringLiteral("_NET_WM_ACTION_MOVE")),
                                 20000);
        const QString allowed = actions.join(QLatin1Char(' '));
        for (const char *action : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT",
                                   "_NET_WM_ACTION_RESIZE"})
            QVERIFY2(actions.contains(QLatin1String(action)) == resizable, qPrintable(allowed));
    }
    void windowInsideAvailableArea()
    {
        QFETCH(std::function<QWidget *()>, make);
        QFETCH(QString, lastControl);
        std::unique_ptr<QWidget> window(make());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get(), 20000));
        QWindow *handle = window->windowHandle();
        QVERIFY(handle);
        // The window manager has framed it: a title bar above the client.
        QTRY_VERIFY_WITH_TIMEOUT(handle->frameMargins().top() > 0, 20000);
        const QRect available = window->screen()->availableGeometry();
        const auto frame = [&] { return handle->frameGeometry(); };
        if (wayland()) {
            // A Wayland client has no place of its own: the compositor places
            // it, and the window with its decoration must fit the output.
            QTRY_VERIFY2_WITH_TIMEOUT(available.width() >= frame().width() && available.height() >= frame().height(),
                                      qPrintable(QStringLiteral("frame %1 on %2").arg(describe(frame()), describe(available))),
                                      20000);
            if (!lastControl.isEmpty()) {
                auto *control = window->findChild<QWidget *>(lastControl);
                QVERIFY(control);
                QVERIFY(window->rect().contains(QRect(control->mapTo(window.get(), QPoint()), control->size())));
            }
            saveScreenshot(window.get(), QTest::currentDataTag());
            return;
        }
        QTRY_VERIFY2_WITH_TIMEOUT(available.contains(frame()),
                                  qPrintable(QStringLiteral("frame %1 on %2 (scale %3)")
                                                 .arg(describe(frame()), describe(available),
                                                      qEnvironmentVariable("QT_SCALE_FACTOR"))),
                                  20000);
        // What the server has: the frame window around the client, on the screen.
        if (!lastControl.isEmpty()) {
            auto *control = window->findChild<QWidget *>(lastControl);
            QVERIFY(control);
            const QRect onScreen(control->mapToGlobal(QPoint()), control->size());
            QVERIFY2(available.contains(onScreen), qPrintable(describe(onScreen)));
            QVERIFY(window->rect().contains(QRect(control->mapTo(window.get(), QPoint()), control->size())));
        }
        saveScreenshot(window.get(), QTest::currentDataTag());
    }
};

QTEST_MAIN(tst_OnScreen)
#include "tst_onscreen.moc"
