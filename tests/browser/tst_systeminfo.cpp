/*
 * Checks the two text lines built from operating system and web engine facts, and the window that
 * shows them. FixedSystem supplies chosen facts, so lines() can feed table rows to cSystemInfo and
 * compare the wording, while one test asks the real RunningSystem instead. The window tests hand
 * their provider to the static frmSystemInfo::useProvider before a form is opened. That choice
 * outlives the test that made it, so each window test installs its own and cleanupTestCase puts
 * RunningSystem back.
 */
#include "cSystemInfo.h"
#include "FakeBrowser.h"
#include "frmAbout.h"
#include "frmMain.h"
#include "frmSystemInfo.h"

#include "../generator/ModalHelper.h"

#include <QTest>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

namespace {

// Hands out fixed numbers and counts how often it is asked.
struct Counts {
    int os = 0;
    int browser = 0;
};

// m_counts is optional and not owned: a Counts passed in must still exist whenever os() or
// browser() is called. Both methods are const, yet they can count because they write through the
// pointer.
class FixedSystem : public SystemInfoProvider
{
public:
    FixedSystem(Os os, Browser browser, Counts *counts = nullptr)
        : m_os(std::move(os)), m_browser(std::move(browser)), m_counts(counts)
    {
    }
    Os os() const override
    {
        if (m_counts)
            ++m_counts->os;
        return m_os;
    }
    Browser browser() const override
    {
        if (m_counts)
            ++m_counts->browser;
        return m_browser;
    }

private:
    Os m_os;
    Browser m_browser;
    Counts *m_counts;
};

// Leaves the name empty, so the Windows names expected in the rows have to be derived from the
// version numbers and the build.
SystemInfoProvider::Os windows(std::uint32_t major, std::uint32_t minor, std::int32_t build)
{
    return {true, {}, major, minor, build};
}

const SystemInfoProvider::Browser engine{QStringLiteral("6.4.2"), QStringLiteral("102.0.5005.177")};

} // namespace

// Lets the two structs be stored as column values by addColumn and read back by QFETCH. The macro
// has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(SystemInfoProvider::Os)
Q_DECLARE_METATYPE(SystemInfoProvider::Browser)

class tst_SystemInfo : public QObject
{
    Q_OBJECT

private slots:
    // The two blanks before the version are part of the expected text: lines() joins WinName and
    // WinVersion with one, so the other belongs to one of those two strings. The "Unknown Version"
    // rows have a single blank.
    void lines_data()
    {
        QTest::addColumn<SystemInfoProvider::Os>("os");
        QTest::addColumn<SystemInfoProvider::Browser>("browser");
        QTest::addColumn<QString>("osLine");
        QTest::addColumn<QString>("browserLine");
        const QString qtEngine = QStringLiteral("Qt WebEngine 6.4.2 (Chromium 102.0.5005.177)");
        QTest::newRow("3.5") << windows(3, 5, 807) << engine << "Windows NT  3.5 (Build 807)" << qtEngine;
        // The minor number is compared as a whole: 5 gives Windows NT, while 10 and 51 leave the
        // plain name Windows.
        QTest::newRow("3.10") << windows(3, 10, 0) << engine << "Windows  3.10 (Build 0)" << qtEngine;
        QTest::newRow("3.51") << windows(3, 51, 1057) << engine << "Windows  3.51 (Build 1057)" << qtEngine;
        QTest::newRow("4.0") << windows(4, 0, 950) << engine << "Windows NT  4.0 (Build 950)" << qtEngine;
        QTest::newRow("4.1") << windows(4, 1, 1998) << engine << "Windows 98  4.1 (Build 1998)" << qtEngine;
        // The whole build field, upper half included, as a signed number.
        QTest::newRow("4.10, upper half") << windows(4, 10, 0x040A08AE) << engine
                                          << "Windows ME  4.10 (Build 67766446)" << qtEngine;
        QTest::newRow("4.90") << windows(4, 90, 3000) << engine << "Windows ME  4.90 (Build 3000)" << qtEngine;
        // Read as unsigned, the same 32 bits would print 4294967295.
        QTest::newRow("negative build") << windows(4, 90, -1) << engine << "Windows ME  4.90 (Build -1)" << qtEngine;
        QTest::newRow("5.0 2195") << windows(5, 0, 2195) << engine << "Windows 2000  5.0 (Build 2195)" << qtEngine;
        QTest::newRow("5.1 2600") << windows(5, 1, 2600) << engine << "Windows XP  5.1 (Build 2600)" << qtEngine;
        QTest::newRow("5.2") << windows(5, 2, 3790) << engine << "Windows 2000  5.2 (Build 3790)" << qtEngine;
        QTest::newRow("6.0") << windows(6, 0, 6002) << engine << "Windows Unknown Version 6.0 (Build 6002)" << qtEngine;
        QTest::newRow("6.1") << windows(6, 1, 7601) << engine << "Windows 7  6.1 (Build 7601)" << qtEngine;
        QTest::newRow("6.2") << windows(6, 2, 9200) << engine << "Windows 8  6.2 (Build 9200)" << qtEngine;
        QTest::newRow("6.3") << windows(6, 3, 9600) << engine << "Windows 8.1  6.3 (Build 9600)" << qtEngine;
        QTest::newRow("10.0 19045") << windows(10, 0, 19045) << engine << "Windows 10  10.0 (Build 19045)" << qtEngine;
        QTest::newRow("10.0 21999") << windows(10, 0, 21999) << engine << "Windows 10  10.0 (Build 21999)" << qtEngine;
        // Both systems report 10.0, so the build alone tells them apart: 21999 still gives Windows
        // 10, 22000 already gives Windows 11.
        QTest::newRow("10.0 22000") << windows(10, 0, 22000) << engine << "Windows 11  10.0 (Build 22000)" << qtEngine;
        QTest::newRow("10.0 22631") << windows(10, 0, 22631) << engine << "Windows 11  10.0 (Build 22631)" << qtEngine;
        // Major 10 is not enough for a known name; with minor 1 the unknown name is used.
        QTest::newRow("10.1") << windows(10, 1, 0) << engine << "Windows Unknown Version 10.1 (Build 0)" << qtEngine;
        QTest::newRow("failure") << windows(0, 0, 0) << engine << "Windows Unknown Version 0.0 (Build 0)" << qtEngine;
        // With the windows flag false the given name is used as it stands; the numbers 6.1 alone
        // would have read as Windows 7.
        QTest::newRow("Linux") << SystemInfoProvider::Os{false, QStringLiteral("Debian GNU/Linux 12 (bookworm)"), 6, 1, 76}
                               << engine << "Debian GNU/Linux 12 (bookworm)  6.1 (Build 76)" << qtEngine;
        QTest::newRow("nameless system") << SystemInfoProvider::Os{false, {}, 0, 0, 0} << engine
                                         << "Unknown system  0.0 (Build 0)" << qtEngine;
        // An empty Chromium version drops the whole bracket, not just the number inside it.
        QTest::newRow("no Chromium version") << windows(10, 0, 19045) << SystemInfoProvider::Browser{"6.4.2", {}}
                                             << "Windows 10  10.0 (Build 19045)" << "Qt WebEngine 6.4.2";
        QTest::newRow("no engine version") << windows(10, 0, 19045) << SystemInfoProvider::Browser{}
                                           << "Windows 10  10.0 (Build 19045)" << "Qt WebEngine (version unknown)";
    }
    void lines()
    {
        QFETCH(SystemInfoProvider::Os, os);
        QFETCH(SystemInfoProvider::Browser, browser);
        QFETCH(QString, osLine);
        QFETCH(QString, browserLine);
        // The FixedSystem is a temporary that is gone after this statement, so cSystemInfo has to
        // read what it needs in its constructor and may not keep a reference to the provider.
        const cSystemInfo info(FixedSystem(os, browser));
        QCOMPARE(info.osLine(), osLine);
        QCOMPARE(info.WinName() + QLatin1Char(' ') + info.WinVersion(), osLine);
        QCOMPARE(info.IEVersion(), browserLine);
    }

    void runningSystemNamesItselfAndItsEngine()
    {
        const RunningSystem running;
        const cSystemInfo info(running);
#ifndef Q_OS_WIN
        QVERIFY(!running.os().windows);
        // What follows the two blanks differs from machine to machine, so only the start of the
        // line is compared.
        QVERIFY(info.osLine().startsWith(QSysInfo::prettyProductName() + QStringLiteral("  ")));
        QVERIFY(!info.WinName().startsWith(QStringLiteral("Windows Unknown")));
#endif
        QCOMPARE(info.IEVersion(), QStringLiteral("Qt WebEngine %1 (Chromium %2)")
                                       .arg(QLatin1String(qWebEngineVersion()), QLatin1String(qWebEngineChromiumVersion())));
    }

    void windowShowsFactsGatheredOnce()
    {
        Counts counts;
        frmSystemInfo::useProvider(std::make_unique<FixedSystem>(windows(5, 1, 2600), engine, &counts));
        frmMain main(std::make_unique<FakeBrowser>());
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));

        // First opening from the Help menu, second from the about box.
        QStringList shown;
        // Runs while the modal window is open: it copies both labels, then presses Command1 to
        // close the window, so that the trigger() or click() that opened it can return.
        const auto look = [&shown](QWidget *modal) {
            auto *form = qobject_cast<frmSystemInfo *>(modal);
            QVERIFY(form);
            QCOMPARE(form->windowTitle(), QStringLiteral(" System Information"));
            shown << form->lblWinVer->text() << form->lblIEver->text();
            form->Command1->click();
        };
        {
            ModalWatcher watcher(look);
            main.mnuSysInfo->trigger();
            QVERIFY(watcher.seen());
        }
        frmAbout about(&main);
        about.show();
        {
            ModalWatcher watcher(look);
            about.Command2->click();
            QVERIFY(watcher.seen());
        }
        QCOMPARE(shown, (QStringList{"Windows XP  5.1 (Build 2600)", "Qt WebEngine 6.4.2 (Chromium 102.0.5005.177)",
                                     "Windows XP  5.1 (Build 2600)", "Qt WebEngine 6.4.2 (Chromium 102.0.5005.177)"}));
        // Two windows were opened but the provider was asked once, so the facts are kept from one
        // opening to the next.
        QCOMPARE(counts.os, 1);
        QCOMPARE(counts.browser, 1);
    }

    void windowLayout()
    {
        // Lines that fit keep the designed size.
        frmSystemInfo::useProvider(
            std::make_unique<FixedSystem>(windows(5, 1, 2600), SystemInfoProvider::Browser{"6.4.2", {}}));
        frmSystemInfo form;
        // At 15 twips to the pixel, 6495 / 15 = 433 and 3585 / 15 = 239.
        QCOMPARE(form.size(), QSize(433, 239)); // 6495 x 3585 twips
        QCOMPARE(form.lblWinVer->height(), 17);
        QCOMPARE(form.Label6->text(), QStringLiteral("Required: Linux, or Windows 10 or 11 (64-bit)."));
        QCOMPARE(form.Label7->text(), QStringLiteral("Required: Qt WebEngine 6.4 or higher"));
        QCOMPARE(form.Frame2->title(), QStringLiteral("System Information:"));
        QVERIFY(!form.Image3->pixmap().isNull());
        QVERIFY(!form.Image4->pixmap().isNull());
    }

    void longLinesStayReadable()
    {
        // The form below has to show this long name, so useProvider must also displace facts kept
        // from an earlier provider.
        frmSystemInfo::useProvider(std::make_unique<FixedSystem>(
            SystemInfoProvider::Os{false, QStringLiteral("A Linux Distribution With A Rather Long Name 2026.04 LTS"), 6, 18,
                                   44},
            engine));
        frmSystemInfo form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // heightForWidth gives the height the wrapped text needs at the label's present width; a
        // lower label would cut off its last lines.
        for (QLabel *line : {form.lblWinVer, form.lblIEver}) {
            QVERIFY(line->wordWrap());
            QVERIFY(line->height() >= line->heightForWidth(line->width()));
        }
        // The lines below moved down instead of being overlapped, and all fits.
        QVERIFY(form.Label6->y() >= form.lblWinVer->geometry().bottom());
        QVERIFY(form.Label4->y() >= form.Label6->geometry().bottom());
        QVERIFY(form.Label7->y() >= form.lblIEver->geometry().bottom());
        // Label7 is placed relative to Frame2, so the frame's height is the limit. bottom() is y +
        // height - 1, the last row covered, hence the strict comparison.
        QVERIFY(form.Label7->geometry().bottom() < form.Frame2->height());
        QVERIFY(form.Frame2->geometry().bottom() < form.Command1->y());
        QVERIFY(form.Command1->geometry().bottom() < form.height());
    }

    // Runs once after the last test. The provider is static state and not tied to a form, so it
    // would otherwise stay fixed.
    void cleanupTestCase() { frmSystemInfo::useProvider(std::make_unique<RunningSystem>()); }
};

QTEST_MAIN(tst_SystemInfo)
#include "tst_systeminfo.moc"
