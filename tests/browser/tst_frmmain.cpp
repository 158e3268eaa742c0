#include "FakeBrowser.h"
#include "LinkLook.h"
#include "MainWindowLogic.h"
#include "ProductAddresses.h"
#include "ProgramFolder.h"
#include "SettingsStore.h"
#include "Twips.h"
#include "frmMain.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QFile>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <cmath>

using corvane::twipsToPixels;

// Receives what the programs hand to the system's web browser.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

class tst_frmMain : public QObject
{
    Q_OBJECT

    UrlRecorder recorder;

    static void clearStore()
    {
        QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                      + QStringLiteral("/Corvane eBook Package.ini"));
    }

    struct Window {
        FakeBrowser *browser;
        std::unique_ptr<frmMain> form;
    };
    static Window makeWindow()
    {
        auto browser = std::make_unique<FakeBrowser>();
        FakeBrowser *raw = browser.get();
        return {raw, std::make_unique<frmMain>(std::move(browser))};
    }

    static QString page(const QString &file) { return QStringLiteral("Navigate ") + corvane::programFile(file); }

private slots:
    void initTestCase()
    {
        for (const char *scheme : {"http", "https", "about"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");
    }
    void init()
    {
        clearStore();
        recorder.opened.clear();
    }

    void layoutFollowsStoredSwitches_data()
    {
        QTest::addColumn<QString>("compactMode"); // null: absent
        QTest::addColumn<QString>("urlBox");
        QTest::addColumn<int>("outerHeight");
        QTest::addColumn<bool>("searchAndBanner");
        QTest::addColumn<bool>("addressRow");
        QTest::addColumn<int>("browserTop");
        QTest::addColumn<int>("browserHeight");
        QTest::newRow("fresh profile") << QString() << QString() << 9840 << true << true << 1320 << 6255;
        QTest::newRow("full, row") << "0" << "1" << 9840 << true << true << 1320 << 6255;
        QTest::newRow("compact, row") << "1" << "1" << 8805 << false << true << 1320 << 6255;
        QTest::newRow("full, no row") << "0" << "0" << 9840 << true << false << 900 << 6660;
        QTest::newRow("compact, no row") << "1" << "0" << 8805 << false << false << 900 << 6660;
        QTest::newRow("01 and 00") << "01" << "00" << 8805 << false << false << 900 << 6660;
        QTest::newRow("other number: designed") << "2" << "2" << 9060 << true << true << 1320 << 6240;
        QTest::newRow("no number: designed") << "abc" << "x" << 9060 << true << true << 1320 << 6240;
    }
    void layoutFollowsStoredSwitches()
    {
        QFETCH(QString, compactMode);
        QFETCH(QString, urlBox);
        QFETCH(int, outerHeight);
        QFETCH(bool, searchAndBanner);
        QFETCH(bool, addressRow);
        QFETCH(int, browserTop);
        QFETCH(int, browserHeight);
        if (!compactMode.isNull())
            SettingsStore::SaveSetting(QStringLiteral("CompactMode"), compactMode);
        if (!urlBox.isNull())
            SettingsStore::SaveSetting(QStringLiteral("UrlBox"), urlBox);

        auto [browser, w] = makeWindow();
        QCOMPARE(w->outerHeightTwips(), outerHeight);
        QCOMPARE(w->width(), twipsToPixels(frmMain::designedWidth - frmMain::frameWidthAllowance));
        QCOMPARE(w->minimumSize(), w->maximumSize()); // fixed size
        for (QWidget *control : {static_cast<QWidget *>(w->Ad1), static_cast<QWidget *>(w->Frame3),
                                 static_cast<QWidget *>(w->SearchGo)})
            QCOMPARE(control->isVisibleTo(w.get()), searchAndBanner);
        QVERIFY(!w->Ad2->isVisibleTo(w.get()));
        QVERIFY(!w->Ad3->isVisibleTo(w.get()));
        QCOMPARE(w->Timer2->isActive(), searchAndBanner);
        for (QWidget *control : {static_cast<QWidget *>(w->Label1), static_cast<QWidget *>(w->UrlBox),
                                 static_cast<QWidget *>(w->UrlGo)})
            QCOMPARE(control->isVisibleTo(w.get()), addressRow);
        QCOMPARE(browser->widget()->geometry(),
                 QRect(twipsToPixels(2640), twipsToPixels(browserTop), twipsToPixels(8595),
                       twipsToPixels(browserHeight)));
        // Every designed control fits the client area in the full layout.
        if (outerHeight == 9840)
            QVERIFY(w->Ad1->geometry().bottom()
                    < w->height() - w->menuBar()->sizeHint().height() - w->StatusBar1->height());
    }

    void loadFillsWindow()
    {
        SettingsStore::SaveSetting(QStringLiteral("NewSearchWin"), QStringLiteral("0"));
        auto [browser, w] = makeWindow();
        QCOMPARE(browser->calls, QStringList{page(MainWindowLogic::mainPageFile)});
        QCOMPARE(w->SNum->text(), QStringLiteral("0"));
        QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->Command1)); // no text box starts focused
        QVERIFY(w->windowTitle().startsWith(QStringLiteral("Corvane eBook Package v3.2.1 - ")));
        QVERIFY(w->windowTitle().endsWith(corvane::addresses::vendorHost));
        QVERIFY(QRegularExpression(QStringLiteral("^(0[1-9]|1[0-2]):[0-5]\\d (AM|PM)$"))
                    .match(w->Panel2->text())
                    .hasMatch());
        QVERIFY(!w->Panel1->text().isEmpty());
        // The clock is re-armed for the next change of the minute, at most
        // ten seconds ahead.
        QVERIFY(w->Timer1->isActive());
        QVERIFY(w->Timer1->remainingTime() <= 10000);
        w->Panel2->clear();
        const QString before = MainWindowLogic::clockText(QTime::currentTime());
        w->Timer1_Timer();
        const QString after = MainWindowLogic::clockText(QTime::currentTime());
        QVERIFY(w->Panel2->text() == before || w->Panel2->text() == after);
        QVERIFY(w->Timer1->isActive());
        for (QLabel *label : {w->lblnav1, w->lblnav2, w->lblnav3, w->lblnav4, w->lblnav5, w->lblnav6, w->lblnav7,
                              w->lblnav8}) {
            QVERIFY(label->font().underline());
            QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0, 0, 255));
            // The pointer comes from Hand.cur, with the hot spot at the fingertip.
            QCOMPARE(label->cursor().shape(), Qt::BitmapCursor);
            QCOMPARE(label->cursor().pixmap().size(), QSize(32, 32));
        }
        QCOMPARE(w->lblnav4->text(), QStringLiteral("Help & Support"));
        QCOMPARE(w->lblnav6->text(), QStringLiteral("Terms & Conditions"));
    }

    void missingCursorFileFallsBackToPointingHand()
    {
        QCOMPARE(corvane::loadCursorFile(QStringLiteral("/nonexistent/Hand.cur")).shape(), Qt::PointingHandCursor);
        // A file that is no cursor at all.
        QCOMPARE(corvane::loadCursorFile(corvane::programFile(MainWindowLogic::mainPageFile)).shape(),
                 Qt::PointingHandCursor);
    }

    void compactOffWhileAnotherBannerShows()
    {
        auto [browser, w] = makeWindow();
        w->Timer2_Timer();
        QVERIFY(w->Ad2->isVisibleTo(w.get()));
        QVERIFY(!w->Ad1->isVisibleTo(w.get()));
        w->ApplyCompactMode(false);
        QVERIFY(w->Ad1->isVisibleTo(w.get()));
        QVERIFY(w->Ad2->isVisibleTo(w.get()));
        w->Timer2_Timer();
        QVERIFY(!w->Ad1->isVisibleTo(w.get()));
        QVERIFY(w->Ad2->isVisibleTo(w.get()));
        QVERIFY(!w->Ad3->isVisibleTo(w.get()));
        // Compact mode hides all three and stops the rotation; off shows Ad1 again.
        w->ApplyCompactMode(true);
        QVERIFY(!w->Ad2->isVisibleTo(w.get()));
        QVERIFY(!w->Timer2->isActive());
        w->ApplyCompactMode(false);
        QVERIFY(w->Ad1->isVisibleTo(w.get()));
        QVERIFY(w->Timer2->isActive());
    }

    void bannerRotation_data()
    {
        using B = MainWindowLogic::Banners;
        QTest::addColumn<B>("now");
        QTest::addColumn<B>("next");
        QTest::newRow("Ad1 -> Ad2") << B{true, false, false} << B{false, true, false};
        QTest::newRow("Ad2 -> Ad3") << B{false, true, false} << B{false, false, true};
        QTest::newRow("Ad3 -> Ad1") << B{false, false, true} << B{true, false, false};
        QTest::newRow("Ad1 and Ad2 -> Ad2") << B{true, true, false} << B{false, true, false};
        QTest::newRow("none stays none") << B{} << B{};
    }
    void bannerRotation()
    {
        QFETCH(MainWindowLogic::Banners, now);
        QFETCH(MainWindowLogic::Banners, next);
        QVERIFY(MainWindowLogic::rotateBanners(now) == next);
    }

    void clockText_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("text");
        QTest::newRow("midnight hour") << QTime(0, 5) << "12:05 AM";
        QTest::newRow("morning") << QTime(9, 5) << "09:05 AM";
        QTest::newRow("noon hour") << QTime(12, 59) << "12:59 PM";
        QTest::newRow("afternoon") << QTime(15, 7) << "03:07 PM";
        QTest::newRow("last minute") << QTime(23, 59, 59) << "11:59 PM";
    }
    void clockText()
    {
        QFETCH(QTime, time);
        QFETCH(QString, text);
        QCOMPARE(MainWindowLogic::clockText(time), text);
    }

    void navigationOpensPage_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("focusToCommand1");
        QTest::newRow("lblnav1") << "lblnav1" << MainWindowLogic::mainPageFile << true;
        QTest::newRow("mnuSec1") << "mnuSec1" << MainWindowLogic::mainPageFile << true;
        QTest::newRow("mnuHome") << "mnuHome" << MainWindowLogic::mainPageFile << false;
        QTest::newRow("lblnav2") << "lblnav2" << MainWindowLogic::ebookDownloadsFile << true;
        QTest::newRow("mnuSec2") << "mnuSec2" << MainWindowLogic::ebookDownloadsFile << true;
        QTest::newRow("lblnav8") << "lblnav8" << MainWindowLogic::softwareDownloadsFile << true;
        QTest::newRow("mnuSoftware") << "mnuSoftware" << MainWindowLogic::softwareDownloadsFile << true;
        QTest::newRow("lblnav5") << "lblnav5" << MainWindowLogic::resellingFile << true;
        QTest::newRow("mnuSec5") << "mnuSec5" << MainWindowLogic::resellingFile << true;
    }
    void navigationOpensPage()
    {
        QFETCH(QString, control);
        QFETCH(QString, file);
        QFETCH(bool, focusToCommand1);
        auto [browser, w] = makeWindow();
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->SearchTerms->setFocus();
        browser->calls.clear();

        if (auto *label = w->findChild<QLabel *>(control))
            QTest::mouseClick(label, Qt::LeftButton);
        else
            w->findChild<QAction *>(control)->trigger();

        QCOMPARE(browser->calls, QStringList{page(file)});
        QCOMPARE(QApplication::focusWidget(), focusToCommand1 ? static_cast<QWidget *>(w->Command1)
                                                              : static_cast<QWidget *>(w->SearchTerms));
        QVERIFY(recorder.opened.isEmpty());
    }

    void historyCommands_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("call");
        QTest::newRow("Back") << "mnuBack" << "GoBack";
        QTest::newRow("Forward") << "mnuForward" << "GoForward";
        QTest::newRow("Stop") << "mnuStop" << "Stop";
        QTest::newRow("Refresh") << "mnuRefresh" << "Refresh";
    }
    void historyCommands()
    {
        QFETCH(QString, item);
        QFETCH(QString, call);
        auto [browser, w] = makeWindow();
        browser->calls.clear();
        w->findChild<QAction *>(item)->trigger();
        QCOMPARE(browser->calls, QStringList{call});
    }

    void toolbarHistoryMovesFocusOnlyWhenItActs()
    {
        auto [browser, w] = makeWindow();
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->SearchTerms->setFocus();
        w->tbBack->trigger(); // first page: the browser refuses
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->SearchTerms));
        w->tbHome->trigger();
        QCOMPARE(browser->calls.last(), page(MainWindowLogic::mainPageFile));
        QCOMPARE(w->UrlBox->text(), QStringLiteral("Introduction"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->Command1));
        w->SearchTerms->setFocus();
        w->tbBack->trigger(); // now there is a page to go back to
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->Command1));
    }

    void outsideLinks_data()
    {
        using namespace corvane::addresses;
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("address");
        QTest::newRow("mnuNBW") << "mnuNBW" << "about:blank";
        QTest::newRow("mnuTovws") << "mnuTovws" << vendorSite + "/";
        QTest::newRow("mnuTOVWeb") << "mnuTOVWeb" << vendorSite + "/";
        QTest::newRow("mnuTovAff") << "mnuTovAff" << vendorSite + "/affiliates.html";
        QTest::newRow("mnuEmailSup") << "mnuEmailSup" << vendorSite + "/contact.html";
        QTest::newRow("mnuGsg") << "mnuGsg" << vendorSite + "/members/downloads/tov/getting-started/index.html";
        QTest::newRow("mnuTaF") << "mnuTaF"
                                << vendorSite + "/cgi-script/csRecommend/csRecommend.cgi?command=showrecommend&page=";
        QTest::newRow("Ad1") << "Ad1" << affiliateRedirectHost + "/?" + affiliateId + "/aequalizer";
        QTest::newRow("Image1") << "Image1" << ebookStore;
    }
    void outsideLinks()
    {
        QFETCH(QString, control);
        QFETCH(QString, address);
        auto [browser, w] = makeWindow();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        browser->calls.clear();
        if (auto *label = w->findChild<QLabel *>(control))
            QTest::mouseClick(label, Qt::LeftButton);
        else
            w->findChild<QAction *>(control)->trigger();
        QCOMPARE(recorder.opened, QList<QUrl>{QUrl(address)});
        QVERIFY(browser->calls.isEmpty()); // the main window's page stays
    }

    void bannerClickReachesVisibleBanner()
    {
        auto [browser, w] = makeWindow();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const QPoint centre = w->Ad1->geometry().center();
        for (const char *product : {"aequalizer", "expresspro", "123sale"}) {
            recorder.opened.clear();
            QWidget *target = w->centralwidget->childAt(centre);
            QVERIFY(target);
            QTest::mouseClick(target, Qt::LeftButton);
            QCOMPARE(recorder.opened, QList<QUrl>{QUrl(corvane::addresses::affiliateLink(QString::fromLatin1(product)))});
            w->Timer2_Timer();
        }
    }

    // Last: once the program has been told to end, no event loop runs again
    // in this process.
    // The "Google Search" caption is grey and still legible: a contrast of at
    // least 4.5:1 against the frame's background.
    void searchCaptionContrast()
    {
        auto w = makeWindow();
        const auto luminance = [](const QColor &colour) {
            const auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
            return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
        };
        const QPalette palette = w.form->Frame3->palette();
        const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
        const QColor background = palette.color(QPalette::Active, w.form->Frame3->backgroundRole());
        const double lighter = std::max(luminance(text), luminance(background));
        const double darker = std::min(luminance(text), luminance(background));
        const double contrast = (lighter + 0.05) / (darker + 0.05);
        QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3:1").arg(text.name(), background.name()).arg(contrast)));
        QVERIFY2(text.red() == text.green() && text.green() == text.blue() && text != Qt::black, qPrintable(text.name()));
    }

    void exitEndsProgram()
    {
        auto [browser, w] = makeWindow();
        QEventLoop loop;
        QTimer::singleShot(0, w.get(), [form = w.get()] { form->mnuExit->trigger(); });
        QTimer::singleShot(10000, &loop, [&loop] { loop.exit(1); });
        QCOMPARE(loop.exec(), 0);
    }
};

QTEST_MAIN(tst_frmMain)
#include "tst_frmmain.moc"
