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
#include "frmReader.h"
#include "frmReadme.h"
#include "frmSystemInfo.h"
#include "frmTermsOfUse.h"
#include "frmUpdate.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <functional>
#include <memory>

namespace {

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class tst_OnScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server with a window manager (tst_onscreen_*)");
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
    }
};

QTEST_MAIN(tst_OnScreen)
#include "tst_onscreen.moc"
