#include "Version.h"
#include "AddressRow.h"
#include "FakeBrowser.h"
#include "FindBar.h"
#include "LinkLook.h"
#include "MainWindowLogic.h"
#include "ProductAddresses.h"
#include "ProgramFolder.h"
#include "SecondaryWindowFixture.h"
#include "SettingsStore.h"
#include "Twips.h"
#include "UrlRecorder.h"
#include "frmMain.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QFile>
#include <QMenuBar>
#include <QRegularExpression>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPushButton>
#include <QClipboard>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrlQuery>

#include <cmath>

using corvane::twipsToPixels;

// Receives what the programs hand to the system's web browser.
class tst_frmMain : public QObject
{
    Q_OBJECT

    UrlRecorder recorder;

    using Window = fixture::MainWindow;
    static Window makeWindow() { return fixture::newMainWindow(); }

    static QString page(const QString &file) { return QStringLiteral("Navigate ") + corvane::programFile(file); }

    // A shown, active window; the focus events of the text boxes need one.
    static Window makeActiveWindow()
    {
        Window window = makeWindow();
        window.form->show();
        if (!QTest::qWaitForWindowActive(window.form.get()))
            qWarning("window did not become active");
        return window;
    }

    static QStringList checkedSizes(frmMain *w)
    {
        QStringList checked;
        for (QAction *item : w->mnuFontSize->actions())
            if (item->isChecked())
                checked << item->objectName();
        return checked;
    }

    // Closes the next pop-up menu with Escape once it shows, noting which
    // one and where. The timer lives and dies with what it writes into.
    struct PopupWatch {
        QTimer poll;
        QWidget *seen = nullptr;
        QPoint shownAt;
        PopupWatch()
        {
            QObject::connect(&poll, &QTimer::timeout, &poll, [this] {
                if (QWidget *popup = QApplication::activePopupWidget()) {
                    seen = popup;
                    shownAt = popup->pos();
                    poll.stop();
                    QTest::keyClick(popup, Qt::Key_Escape);
                }
            });
            poll.start(10);
        }
    };

    // Closes every modal window as soon as it shows, noting its class, its
    // objectName and whether it was modal; the pointer tells whether it is gone.
    struct ModalWatch {
        QTimer poll;
        QStringList seen; // "class objectName"
        bool allModal = true;
        QList<QPointer<QWidget>> windows;
        ModalWatch()
        {
            QObject::connect(&poll, &QTimer::timeout, &poll, [this] {
                if (QWidget *modal = QApplication::activeModalWidget()) {
                    if (!windows.contains(modal)) {
                        seen << QString::fromLatin1(modal->metaObject()->className()) + QLatin1Char(' ')
                                    + modal->objectName();
                        allModal = allModal && modal->isModal();
                        windows << modal;
                    }
                    modal->close();
                }
            });
            poll.start(20);
        }
    };

private slots:
    void initTestCase()
    {
        recorder.install();
    }
    void init()
    {
        fixture::clearStore();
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

    // A browser that started loading before its window was made (warmed up
    // during the splash, or asked for the Main Page before the form was
    // built) has reported its state already: the window shows that state.
    void lateWindowShowsNavigationState_data()
    {
        QTest::addColumn<bool>("back");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<bool>("loading");
        QTest::newRow("loading the first page") << false << false << true;
        QTest::newRow("loaded, history behind") << true << false << false;
        QTest::newRow("history ahead") << false << true << false;
    }
    void lateWindowShowsNavigationState()
    {
        QFETCH(bool, back);
        QFETCH(bool, forward);
        QFETCH(bool, loading);
        auto browser = std::make_unique<FakeBrowser>();
        browser->tellNavigationState({back, forward, loading});
        frmMain w(std::move(browser));
        for (QAction *item : {w.tbBack, w.mnuBack})
            QCOMPARE(item->isEnabled(), back);
        for (QAction *item : {w.tbForward, w.mnuForward})
            QCOMPARE(item->isEnabled(), forward);
        for (QAction *item : {w.tbStop, w.mnuStop})
            QCOMPARE(item->isEnabled(), loading);
    }

    void loadFillsWindow()
    {
        SettingsStore::SaveSetting(QStringLiteral("NewSearchWin"), QStringLiteral("0"));
        auto [browser, w] = makeWindow();
        QCOMPARE(browser->calls, QStringList{page(MainWindowLogic::mainPageFile)});
        QCOMPARE(w->SNum->text(), QStringLiteral("0"));
        QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->Command1)); // no text box starts focused
        QVERIFY(w->windowTitle().startsWith(QStringLiteral("Corvane eBook Package v" PACKVIEW_VERSION " - ")));
        QVERIFY(w->windowTitle().endsWith(corvane::addresses::vendorHost));
        QVERIFY(QRegularExpression(QStringLiteral("^(0[1-9]|1[0-2]):[0-5]\\d (AM|PM)$"))
                    .match(w->Panel2->text())
                    .hasMatch());
        QVERIFY(!w->Panel1->text().isEmpty());
        // The clock is re-armed for the next change of the minute.
        QVERIFY(w->Timer1->isActive());
        const QTime now = QTime::currentTime();
        QVERIFY(w->Timer1->remainingTime() <= 60000 - (now.second() * 1000 + now.msec()) + 20);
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
        QVERIFY(fixture::startRecord(browser, w.get()));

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
        QVERIFY(fixture::startRecord(browser, w.get()));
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

    void toolbarButtons_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("secondPage"); // a page to go back to
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<QString>("call");      // the browser call it makes, or none
        QTest::addColumn<QString>("focusEnds"); // objectName; SearchTerms is where it starts
        QTest::addColumn<QString>("opens");     // "class objectName" of the modal window it opens
        const QString home = page(MainWindowLogic::mainPageFile);
        QTest::newRow("tbPH1") << "tbPH1" << false << false << "" << "SearchTerms" << "";
        QTest::newRow("tbBack, first page") << "tbBack" << false << false << "GoBack" << "SearchTerms" << "";
        QTest::newRow("tbBack") << "tbBack" << true << false << "GoBack" << "Command1" << "";
        QTest::newRow("tbForward, last page") << "tbForward" << true << false << "GoForward" << "SearchTerms" << "";
        QTest::newRow("tbStop") << "tbStop" << false << false << "Stop" << "Command1" << "";
        QTest::newRow("tbStop refused") << "tbStop" << false << true << "Stop" << "SearchTerms" << "";
        QTest::newRow("tbRefresh") << "tbRefresh" << false << false << "Refresh" << "Command1" << "";
        QTest::newRow("tbHome") << "tbHome" << false << false << home << "Command1" << "";
        QTest::newRow("tbPrint") << "tbPrint" << false << false << "Print" << "Command1" << "";
        QTest::newRow("tbPrint refused") << "tbPrint" << false << true << "Print" << "SearchTerms" << "";
        QTest::newRow("tbFont") << "tbFont" << false << false << "" << "Command1" << "";
        QTest::newRow("tbFind") << "tbFind" << false << false << "" << "findText" << "";
        // Nothing happens in the main window after these windows close, so
        // where the focus lands is the platform's business, not checked.
        QTest::newRow("tbBookmarks") << "tbBookmarks" << false << false << "" << "" << "frmBookmarks frmBookmarks";
        QTest::newRow("tbHelp") << "tbHelp" << false << false << "" << "" << "frmReadme frmReadme";
        QTest::newRow("tbAbout") << "tbAbout" << false << false << "" << "" << "frmAbout frmAbout";
    }
    void toolbarButtons()
    {
        QFETCH(QString, key);
        QFETCH(bool, secondPage);
        QFETCH(bool, refuse);
        QFETCH(QString, call);
        QFETCH(QString, focusEnds);
        QFETCH(QString, opens);
        auto [browser, w] = makeActiveWindow();
        if (secondPage)
            browser->Navigate(corvane::programFile(MainWindowLogic::ebookDownloadsFile));
        browser->refuse = refuse;
        QTRY_COMPARE(w->UrlBox->text(), MainWindowLogic::addressBoxText(browser->LocationURL()));
        // The start-up text-size alignment has made its call: the event loop
        // of a menu or window the button opens must not run it inside the row.
        QTRY_VERIFY(!w->FontTimer1->isActive());
        w->SearchTerms->setFocus();
        browser->calls.clear();
        const QString urlBoxBefore = w->UrlBox->text();

        ModalWatch modals;
        PopupWatch popups;
        QWidget *button = key == QLatin1String("tbPH1") ? w->Toolbar1->findChild<QWidget *>(key)
                                                        : w->Toolbar1->widgetForAction(w->findChild<QAction *>(key));
        QVERIFY(button);
        const QPoint face(button->width() / 3, button->height() / 2);
        QCursor::setPos(button->mapToGlobal(face));
        QTest::mouseClick(button, Qt::LeftButton, {}, face);

        QCOMPARE(browser->calls, call.isEmpty() ? QStringList() : QStringList{call});
        QCOMPARE(modals.seen, opens.isEmpty() ? QStringList() : QStringList{opens});
        QVERIFY(modals.allModal);
        for (const QPointer<QWidget> &window : modals.windows)
            QVERIFY(!window || !window->isVisible()); // closed, and the click returned
        QVERIFY(!QApplication::activeModalWidget());
        if (!focusEnds.isEmpty()) {
            // The window's own focus: after a pop-up the platform may give the
            // window back its activation a moment later.
            QWidget *focus = w->focusWidget();
            QVERIFY(focus);
            QCOMPARE(focus->objectName(), focusEnds);
        }
        if (key == QLatin1String("tbFont")) {
            // The View menu's "Font Size" popped up at the mouse and Escape closed it.
            QCOMPARE(popups.seen, static_cast<QWidget *>(w->mnuFontSize));
            QCOMPARE(popups.shownAt, QCursor::pos());
            QCOMPARE(checkedSizes(w.get()), QStringList{"mnuMedium"});
        } else {
            QVERIFY(!popups.seen);
        }
        QCOMPARE(w->findBar->isVisible(), key == QLatin1String("tbFind"));
        QCOMPARE(w->UrlBox->text(), key == QLatin1String("tbHome") ? QStringLiteral("Introduction") : urlBoxBefore);
    }

    void fontSizeMarks_data()
    {
        QTest::addColumn<QStringList>("chosen"); // menu items, or "list:Name" from the button's drop-down list
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<QString>("marked");
        QTest::addColumn<QStringList>("levels");
        QTest::newRow("Smallest") << QStringList{"mnuSmallest"} << false << "mnuSmallest" << QStringList{"0"};
        QTest::newRow("Smallest, Largest")
            << QStringList{"mnuSmallest", "mnuLargest"} << false << "mnuLargest" << QStringList{"0", "4"};
        QTest::newRow("Medium twice") << QStringList{"mnuMedium", "mnuMedium"} << false << "mnuMedium"
                                      << QStringList{"2", "2"};
        QTest::newRow("Larger, Smaller twice") << QStringList{"mnuLarger", "mnuSmaller", "mnuSmaller"} << false
                                               << "mnuSmaller" << QStringList{"3", "1", "1"};
        QTest::newRow("browser refuses") << QStringList{"mnuLargest"} << true << "mnuLargest" << QStringList{"4"};
        QTest::newRow("drop-down list") << QStringList{"list:Larger", "list:Larger"} << false << "mnuLarger"
                                        << QStringList{"3", "3"};
    }
    void fontSizeMarks()
    {
        QFETCH(QStringList, chosen);
        QFETCH(bool, refuse);
        QFETCH(QString, marked);
        QFETCH(QStringList, levels);
        auto [browser, w] = makeWindow();
        QCOMPARE(checkedSizes(w.get()), QStringList{"mnuMedium"});
        w->FontTimer1->stop();
        browser->refuse = refuse;
        browser->calls.clear();
        auto *list = w->findChild<QMenu *>(QStringLiteral("tbFontMenu"));
        QVERIFY(list);
        for (const QString &item : chosen) {
            if (item.startsWith(QLatin1String("list:"))) {
                const auto actions = list->actions();
                auto it = std::find_if(actions.begin(), actions.end(),
                                       [&](QAction *a) { return QString(a->text()).remove(QLatin1Char('&')) == item.mid(5); });
                QVERIFY(it != actions.end());
                (*it)->trigger();
            } else {
                w->findChild<QAction *>(item)->trigger();
            }
            QCOMPARE(checkedSizes(w.get()).size(), 1);
        }
        QCOMPARE(checkedSizes(w.get()), QStringList{marked});
        QStringList expected;
        for (const QString &level : levels)
            expected << QStringLiteral("SetZoomLevel ") + level;
        QCOMPARE(browser->calls, expected);
    }

    void fontTimerAlignsOnce_data()
    {
        QTest::addColumn<bool>("refuse");
        QTest::newRow("browser accepts") << false;
        QTest::newRow("browser refuses") << true;
    }
    void fontTimerAlignsOnce()
    {
        QFETCH(bool, refuse);
        auto [browser, w] = makeWindow();
        browser->refuse = refuse;
        QVERIFY(w->FontTimer1->isActive());
        QCOMPARE(w->FontTimer1->interval(), 50);
        QVERIFY(!browser->calls.contains(QStringLiteral("SetZoomLevel 2")));
        QTRY_VERIFY(browser->calls.contains(QStringLiteral("SetZoomLevel 2")));
        QVERIFY(!w->FontTimer1->isActive());
        QVERIFY(w->FontTimer1->isSingleShot());
        QCOMPARE(browser->calls.count(QStringLiteral("SetZoomLevel 2")), 1);
        QCOMPARE(checkedSizes(w.get()), QStringList{"mnuMedium"}); // the mark is not touched
    }

    void addressRefresh_data()
    {
        QTest::addColumn<QString>("address"); // navigated to; a bare file name is a page of the program folder
        QTest::addColumn<bool>("boxFocused");
        QTest::addColumn<QString>("shown");
        const QString folder = corvane::programFolder();
        QTest::newRow("Main Page") << "d11314.dat" << false << "Main Page";
        QTest::newRow("eBook Downloads") << "d73251.dat" << false << "eBook Downloads";
        QTest::newRow("Software Downloads") << "d69923.dat" << false << "Software Downloads";
        QTest::newRow("Reselling") << "d17955.dat" << false << "Reselling this Package";
        QTest::newRow("outside page") << "https://www.example.org/news.html" << false
                                      << "https://www.example.org/news.html";
        QTest::newRow("fragment") << "pack:/d73251.dat#top" << false << "pack:/d73251.dat#top";
        QTest::newRow("outside, ends in a page file") << "https://www.example.org/d11314.dat" << false
                                                      << "https://www.example.org/d11314.dat";
        QTest::newRow("empty address keeps the text") << "" << false << "typed";
        QTest::newRow("focused box keeps the text") << "d73251.dat" << true << "typed";
    }
    void addressRefresh()
    {
        QFETCH(QString, address);
        QFETCH(bool, boxFocused);
        QFETCH(QString, shown);
        auto [browser, w] = makeActiveWindow();
        QTRY_COMPARE(w->UrlBox->text(), QStringLiteral("Main Page")); // after load
        if (boxFocused)
            w->UrlBox->setFocus();
        w->UrlBox->setText(QStringLiteral("typed"));
        browser->Navigate(address.endsWith(QLatin1String(".dat")) && !address.contains(QLatin1Char(':'))
                              ? corvane::programFile(address)
                              : address);
        QCOMPARE(w->addressRow->Timer3->isActive(), !boxFocused);
        QVERIFY(w->addressRow->Timer3->interval() <= 50);
        QTRY_VERIFY(!w->addressRow->Timer3->isActive());
        w->addressRow->Timer3_Timer(); // a late tick changes nothing either
        QCOMPARE(w->UrlBox->text(), shown);
    }

    void writtenTextIsReplaced_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::newRow("toolbar Home") << "tbHome";
        QTest::newRow("a bookmark") << "bookmark";
    }
    void writtenTextIsReplaced()
    {
        QFETCH(QString, writer);
        auto [browser, w] = makeActiveWindow();
        QTRY_COMPARE(w->UrlBox->text(), QStringLiteral("Main Page"));
        if (writer == QLatin1String("tbHome")) {
            w->tbHome->trigger();
            QCOMPARE(w->UrlBox->text(), QStringLiteral("Introduction"));
        } else {
            w->UrlBox->setText(QStringLiteral("Webmaster Resources"));
        }
        QVERIFY(w->addressRow->Timer3->isActive());
        QVERIFY(w->addressRow->Timer3->remainingTime() <= 50);
        QTRY_COMPARE(w->UrlBox->text(), QStringLiteral("Main Page"));
    }

    void addressBoxFocus_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("Reselling this Package") << "Reselling this Package" << true;
        QTest::newRow("Software Downloads") << "Software Downloads" << true;
        QTest::newRow("eBook Downloads") << "eBook Downloads" << true;
        QTest::newRow("Introduction") << "Introduction" << true;
        QTest::newRow("URL") << "URL" << true;
        QTest::newRow("Main Page") << "Main Page" << false;
        QTest::newRow("other case") << "url" << false;
        QTest::newRow("trailing blank") << "eBook Downloads " << false;
        QTest::newRow("an address") << "https://www.example.org/" << false;
    }
    void addressBoxFocus()
    {
        QFETCH(QString, text);
        QFETCH(bool, cleared);
        auto [browser, w] = makeActiveWindow();
        w->SearchTerms->setFocus();
        QVERIFY(w->SearchGo->isDefault());
        w->UrlBox->setText(text);
        w->UrlBox->setFocus(Qt::MouseFocusReason);
        QCOMPARE(w->UrlBox->text(), cleared ? QString() : text);
        QVERIFY(w->UrlGo->isDefault());
        QVERIFY(!w->SearchGo->isDefault());
        QVERIFY(!w->addressRow->Timer3->isActive());
        // The browser moves on while the box has the focus: the text stays.
        QTest::keyClicks(w->UrlBox, QStringLiteral("x"));
        browser->Navigate(corvane::programFile(MainWindowLogic::resellingFile));
        QVERIFY(!w->addressRow->Timer3->isActive());
        w->addressRow->Timer3_Timer();
        QCOMPARE(w->UrlBox->text(), (cleared ? QString() : text) + QStringLiteral("x"));
        // Leaving the box turns the refresh on again.
        w->SearchTerms->setFocus(Qt::MouseFocusReason);
        QVERIFY(!w->UrlGo->isDefault());
        QVERIFY(w->SearchGo->isDefault());
        QVERIFY(w->addressRow->Timer3->isActive());
        QTRY_COMPARE(w->UrlBox->text(), QStringLiteral("Reselling this Package"));
        w->Command1->setFocus(Qt::MouseFocusReason);
        QVERIFY(!w->UrlGo->isDefault());
        QVERIFY(!w->SearchGo->isDefault());
    }

    void searchBoxPlaceholder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("after");
        QTest::newRow("placeholder") << "search terms..." << "";
        QTest::newRow("other case") << "Search terms..." << "Search terms...";
        QTest::newRow("own words") << "ebooks" << "ebooks";
    }
    void searchBoxPlaceholder()
    {
        QFETCH(QString, text);
        QFETCH(QString, after);
        auto [browser, w] = makeActiveWindow();
        w->SearchTerms->setText(text);
        w->SearchTerms->setFocus(Qt::TabFocusReason);
        QCOMPARE(w->SearchTerms->text(), after);
        w->Command1->setFocus(Qt::TabFocusReason);
        QCOMPARE(w->SearchTerms->text(), after); // not put back
    }

    // The hint is Qt's placeholder: Tab through the box, or the find bar
    // opening and closing over it, never loses it or makes it text.
    void searchHintStays()
    {
        auto [browser, w] = makeActiveWindow();
        QCOMPARE(w->SearchTerms->placeholderText(), QStringLiteral("search terms..."));
        QCOMPARE(w->SearchTerms->text(), QString());
        w->SearchTerms->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w->SearchTerms, Qt::Key_Tab);
        w->findBar->open();
        w->findBar->close();
        QCOMPARE(w->SearchTerms->text(), QString());
        QCOMPARE(w->SearchTerms->placeholderText(), QStringLiteral("search terms..."));
    }

    // Where the system has no program for an address, a message gives the
    // address, selectable, so the user can open it by hand.
    void outsideLinkWithoutBrowserSaysSo()
    {
        auto [browser, w] = makeActiveWindow();
        recorder.uninstall();
        const QByteArray path = qgetenv("PATH");
        const QByteArray browserVariable = qgetenv("BROWSER");
        const auto restore = qScopeGuard([&] {
            qputenv("PATH", path);
            qputenv("BROWSER", browserVariable);
            recorder.install();
        });
        qputenv("PATH", QByteArray()); // no xdg-open, no web browser
        qunsetenv("BROWSER");
        QString shown;
        Qt::TextInteractionFlags interaction;
        QLabel *banner = w->Ad1; // a structured binding cannot be captured in C++17
        QVERIFY(fixture::whileModal([&] { QTest::mouseClick(banner, Qt::LeftButton); },
                                    [&](QWidget *modal) {
                                        auto *box = qobject_cast<QMessageBox *>(modal);
                                        QVERIFY(box);
                                        shown = box->text();
                                        interaction = box->textInteractionFlags();
                                        box->accept();
                                    }));
        QVERIFY2(shown.contains(corvane::addresses::affiliateLink(QStringLiteral("aequalizer"))), qPrintable(shown));
        QVERIFY(interaction & Qt::TextSelectableByMouse);
    }

    // Every item of the Font Size and Navigation menus has its own access
    // letter, and the text-size keys are shown in the Font Size menu.
    void menuAccessLettersAndKeys()
    {
        auto [browser, w] = makeWindow();
        for (QMenu *menu : {w->mnuFontSize, w->findChild<QMenu *>(QStringLiteral("mnuSections"))}) {
            QVERIFY(menu);
            QStringList letters;
            for (QAction *item : menu->actions()) {
                if (item->isSeparator())
                    continue;
                const QString text = item->text();
                const qsizetype at = text.indexOf(QLatin1Char('&'));
                QVERIFY2(at >= 0 && at + 1 < text.size(), qPrintable(text));
                const QString letter = text.mid(at + 1, 1).toLower();
                QVERIFY2(!letters.contains(letter), qPrintable(text));
                letters << letter;
            }
        }
        for (QAction *key : {w->keyTextLarger, w->keyTextSmaller, w->keyTextMedium}) {
            QVERIFY(w->mnuFontSize->actions().contains(key));
            QVERIFY(!key->shortcut().isEmpty());
        }
        QCOMPARE(w->keyTextLarger->shortcut(), QKeySequence(QKeySequence::ZoomIn));
    }

    // On an X11 desktop the address goes to xdg-open; when xdg-open fails (a
    // desktop without a browser set), its reason and the address are shown.
    // Runs under Xvfb (tst_frmmain_x11), with a stand-in xdg-open.
    void failingXdgOpenSaysWhy_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        QTest::newRow("no browser set") << 3 << "xdg-open: no method available for opening the address";
        QTest::newRow("opened") << 0 << "";
    }
    void failingXdgOpenSaysWhy()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X11 display (tst_frmmain_x11)");
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        auto [browser, w] = makeActiveWindow();
        recorder.uninstall();
        QTemporaryDir bin;
        const QString handed = bin.filePath(QStringLiteral("handed"));
        QFile script(bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n[ -z '%2' ] || echo '%2' >&2\nexit %3\n")
                         .arg(handed, said).arg(exitCode).toUtf8());
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray path = qgetenv("PATH");
        const auto restore = qScopeGuard([&] {
            qputenv("PATH", path);
            recorder.install();
        });
        qputenv("PATH", QFile::encodeName(bin.path()) + ":/usr/bin:/bin");
        QString shown;
        QTimer poll; // the message comes once xdg-open has ended
        connect(&poll, &QTimer::timeout, &poll, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                shown = box->text();
                box->accept();
            }
        });
        poll.start(20);
        QTest::mouseClick(w->Ad1, Qt::LeftButton);
        const QString address = corvane::addresses::affiliateLink(QStringLiteral("aequalizer"));
        const auto handedAddress = [&] {
            QFile file(handed);
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!handedAddress().isEmpty(), 20000);
        QCOMPARE(QUrl(handedAddress()), QUrl(address));
        // Once xdg-open's end has been taken in, its process object goes.
        QTRY_VERIFY_WITH_TIMEOUT(qApp->findChildren<QProcess *>().isEmpty(), 20000);
        if (said.isEmpty()) {
            QVERIFY2(shown.isEmpty(), qPrintable(shown));
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 20000);
        QVERIFY2(shown.contains(said) && shown.contains(address), qPrintable(shown));
    }

    // The platform's standard keys reach the browser wherever the focus is
    // in the window, and the text size steps from the size in use.
    void standardKeys_data()
    {
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("print") << QKeySequence(QKeySequence::Print) << QStringList{"Print"};
        QTest::newRow("back") << QKeySequence(QKeySequence::Back) << QStringList{"GoBack"};
        QTest::newRow("forward") << QKeySequence(QKeySequence::Forward) << QStringList{"GoForward"};
        QTest::newRow("refresh") << QKeySequence(QKeySequence::Refresh) << QStringList{"Refresh"};
        QTest::newRow("text larger") << QKeySequence(QKeySequence::ZoomIn) << QStringList{"SetZoomLevel 3"};
        QTest::newRow("text larger, Ctrl+=") << QKeySequence(Qt::CTRL | Qt::Key_Equal) << QStringList{"SetZoomLevel 3"};
        QTest::newRow("text smaller") << QKeySequence(QKeySequence::ZoomOut) << QStringList{"SetZoomLevel 1"};
        QTest::newRow("text medium") << QKeySequence(Qt::CTRL | Qt::Key_0) << QStringList{"SetZoomLevel 2"};
    }
    void standardKeys()
    {
        QFETCH(QKeySequence, key);
        QFETCH(QStringList, calls);
        auto [browser, w] = makeActiveWindow();
        w->SearchTerms->setFocus(Qt::MouseFocusReason);
        QVERIFY(fixture::startRecord(browser, w.get()));
        QTest::keySequence(w.get(), key);
        QCOMPARE(browser->calls, calls);
        QCOMPARE(w->SearchTerms->text(), QString()); // nothing typed into the box
    }

    void keyboardReachesEverything()
    {
        auto [browser, w] = makeActiveWindow();
        // The first Tab after start reaches the navigation panel.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->Command1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->lblnav1));
        // Ctrl+L goes to the address, its text selected.
        QTest::keySequence(w.get(), QKeySequence(Qt::CTRL | Qt::Key_L));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->UrlBox));
        QCOMPARE(w->UrlBox->selectedText(), w->UrlBox->text());
        // Alt+F opens the File menu instead of typing into the box.
        w->SearchTerms->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(w->SearchTerms, Qt::Key_F, Qt::AltModifier);
        QTRY_COMPARE(QApplication::activePopupWidget(), static_cast<QWidget *>(w->mnuFile));
        w->mnuFile->close();
        QCOMPARE(w->SearchTerms->text(), QString());
        for (QAction *title : w->menuBar()->actions())
            QVERIFY2(title->text().contains(QLatin1Char('&')), qPrintable(title->text()));
        // The banner's focus shows over its picture: a ring in the highlight colour.
        w->Ad1->setFocus(Qt::TabFocusReason);
        const QImage focused = w->Ad1->grab().toImage();
        const QColor ring = w->Ad1->palette().color(QPalette::Highlight);
        for (const QPoint &point : {QPoint(0, focused.height() / 2), QPoint(focused.width() / 2, 0),
                                    QPoint(focused.width() / 2, focused.height() - 1)})
            QCOMPARE(focused.pixelColor(point * focused.devicePixelRatio()).rgb(), ring.rgb());
    }

    // A pasted address longer than a line edit's usual 32,767 characters
    // arrives whole.
    void longAddressPastedWhole()
    {
        auto [browser, w] = makeActiveWindow();
        const QString address = QStringLiteral("https://www.example.org/?q=") + QString(40000, QLatin1Char('a'));
        QGuiApplication::clipboard()->setText(address);
        w->UrlBox->setFocus(Qt::MouseFocusReason);
        w->UrlBox->selectAll();
        w->UrlBox->paste();
        QCOMPARE(w->UrlBox->text().size(), address.size());
        QVERIFY(fixture::startRecord(browser, w.get()));
        QTest::keyClick(w->UrlBox, Qt::Key_Return);
        QCOMPARE(browser->calls, QStringList{QStringLiteral("Navigate ") + address});
    }

    void addressCommandNavigatesTypedText_data()
    {
        QTest::addColumn<bool>("enter"); // else a slow click on GO
        QTest::newRow("Enter in the box") << true;
        QTest::newRow("GO, refresh between press and click") << false;
    }
    void addressCommandNavigatesTypedText()
    {
        QFETCH(bool, enter);
        auto [browser, w] = makeActiveWindow();
        QTRY_COMPARE(w->UrlBox->text(), QStringLiteral("Main Page"));
        w->UrlBox->setFocus(Qt::MouseFocusReason);
        w->UrlBox->selectAll();
        const QString typed = QStringLiteral("www.example.org/a b");
        QTest::keyClicks(w->UrlBox, typed);
        QVERIFY(fixture::startRecord(browser, w.get()));
        if (enter) {
            QTest::keyClick(w->UrlBox, Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->UrlBox));
        } else {
            QTest::mousePress(w->UrlGo, Qt::LeftButton);
            QVERIFY(w->addressRow->Timer3->isActive()); // the box lost the focus to GO
            w->addressRow->Timer3_Timer();
            QTest::mouseRelease(w->UrlGo, Qt::LeftButton);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->UrlGo));
        }
        QCOMPARE(browser->calls, QStringList{QStringLiteral("Navigate ") + typed});
        if (enter)
            QCOMPARE(w->UrlBox->text(), typed);
    }

    void webSearch_data()
    {
        QTest::addColumn<QString>("snum");
        QTest::addColumn<QString>("terms"); // null: the box as designed
        QTest::addColumn<QString>("opened"); // handed to the system's browser
        QTest::addColumn<QString>("navigated"); // shown in the main window
        const QString prefix = corvane::addresses::searchQueryPrefix;
        const QString special = prefix + "C%2B%2B%20%26%20Qt%20%231%20100%25";
        QTest::newRow("1: new window") << "1" << "C++ & Qt #1 100%" << special << "";
        QTest::newRow("0: main browser") << "0" << "C++ & Qt #1 100%" << "" << special;
        QTest::newRow("01 reads as 1") << "01" << "ebooks" << prefix + "ebooks" << "";
        // Any other value is the default, the system's browser: a search never does nothing.
        QTest::newRow("other number") << "2" << "ebooks" << prefix + "ebooks" << "";
        QTest::newRow("no number") << "yes" << "ebooks" << prefix + "ebooks" << "";
        // The hint is never searched, and a box without words searches nothing.
        QTest::newRow("box untouched") << "1" << QString() << "" << "";
        QTest::newRow("empty box") << "0" << "" << "" << "";
        QTest::newRow("blanks only") << "1" << "  \t " << "" << "";
        QTest::newRow("non-ASCII") << "1" << QString::fromUtf8("Bücher") << prefix + "B%C3%BCcher" << "";
    }
    void webSearch()
    {
        QFETCH(QString, snum);
        QFETCH(QString, terms);
        QFETCH(QString, opened);
        QFETCH(QString, navigated);
        auto [browser, w] = makeActiveWindow();
        w->SNum->setText(snum);
        if (!terms.isNull()) {
            w->SearchTerms->setFocus(Qt::MouseFocusReason);
            w->SearchTerms->setText(terms);
        }
        QVERIFY(fixture::startRecord(browser, w.get()));
        QTest::mouseClick(w->SearchGo, Qt::LeftButton);
        QStringList openedNow;
        for (const QUrl &url : recorder.opened)
            openedNow << url.toString(QUrl::FullyEncoded);
        QCOMPARE(openedNow, opened.isEmpty() ? QStringList() : QStringList{opened});
        QCOMPARE(browser->calls, navigated.isEmpty() ? QStringList() : QStringList{QStringLiteral("Navigate ") + navigated});
        const QString address = opened.isEmpty() ? navigated : opened;
        if (!address.isEmpty()) {
            // Exactly the typed words come back out of the query.
            QCOMPARE(QUrlQuery(QUrl(address)).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), terms);
            // The real browser control takes the address as it is.
            QCOMPARE(WebBrowserControl::addressFor(corvane::programFolder(), address).toString(QUrl::FullyEncoded),
                     address);
        }
    }

    void searchByEnterKeepsFocus()
    {
        auto [browser, w] = makeActiveWindow();
        w->SNum->setText(QStringLiteral("0"));
        w->SearchTerms->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(w->SearchTerms, QStringLiteral("reseller tips"));
        QVERIFY(fixture::startRecord(browser, w.get()));
        QTest::keyClick(w->SearchTerms, Qt::Key_Return);
        QCOMPARE(browser->calls,
                 QStringList{QStringLiteral("Navigate ") + corvane::addresses::searchQueryPrefix + "reseller%20tips"});
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->SearchTerms));
        QVERIFY(w->SearchGo->isDefault());
    }

    void findBarWithFakeBrowser_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::newRow("mnuFind") << "mnuFind";
        QTest::newRow("Ctrl+F") << "Ctrl+F";
    }
    void findBarWithFakeBrowser()
    {
        QFETCH(QString, opener);
        auto [browser, w] = makeActiveWindow();
        browser->pageText = QStringLiteral("Apple pie, apple juice and an APPLE tree.");
        browser->widget()->setFocusPolicy(Qt::StrongFocus);
        browser->SetFocus();
        if (opener == QLatin1String("Ctrl+F"))
            QTest::keyClick(browser->widget(), Qt::Key_F, Qt::ControlModifier);
        else
            w->mnuFind->trigger();
        QVERIFY(w->findBar->isVisible());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->findBar->findText));
        // The bar lies over the bottom edge of the browser.
        const QRect view = browser->widget()->geometry();
        QCOMPARE(w->findBar->geometry().bottom(), view.bottom());
        QCOMPARE(w->findBar->width(), view.width());

        QTest::keyClicks(w->findBar->findText, QStringLiteral("apple"));
        QCOMPARE(w->findBar->matchCount->text(), QStringLiteral("1 of 3"));
        QTest::keyClick(w->findBar->findText, Qt::Key_Return);
        QCOMPARE(w->findBar->matchCount->text(), QStringLiteral("2 of 3"));
        QTest::mouseClick(w->findBar->findNext, Qt::LeftButton);
        QCOMPARE(w->findBar->matchCount->text(), QStringLiteral("3 of 3"));
        QTest::keyClick(w->findBar->findText, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(w->findBar->matchCount->text(), QStringLiteral("2 of 3"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->findBar->findText));
        // F3 and Shift+F3, also with the focus elsewhere in the window.
        QTest::keyClick(w->findBar->findText, Qt::Key_F3);
        QCOMPARE(w->findBar->matchCount->text(), QStringLiteral("3 of 3"));
        w->Command1->setFocus();
        QTest::keyClick(w.get(), Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(w->findBar->matchCount->text(), QStringLiteral("2 of 3"));
        w->findBar->findText->setFocus();
        QTest::keyClicks(w->findBar->findText, QStringLiteral("x"));
        QCOMPARE(w->findBar->matchCount->text(), QStringLiteral("No matches"));
        browser->Navigate(corvane::programFile(MainWindowLogic::resellingFile));
        QCOMPARE(w->findBar->matchCount->text(), QString()); // the count was the last page's
        // The clear button shows only while there is text, and empties the box.
        auto *clear = w->findBar->findText->findChild<QAction *>(QStringLiteral("findClear"));
        QVERIFY(clear);
        QVERIFY(clear->isVisible());
        clear->trigger();
        QCOMPARE(w->findBar->findText->text(), QString());
        QVERIFY(!clear->isVisible());

        QTest::keyClick(w->findBar->findText, Qt::Key_Escape);
        QVERIFY(!w->findBar->isVisible());
        QCOMPARE(browser->calls.last(), QStringLiteral("Find "));
        QCOMPARE(QApplication::focusWidget(), browser->widget());
    }

    // The "Google Search" caption is grey and still legible: a contrast of at
    // least 4.5:1 against the frame's background.
    void searchCaptionContrast()
    {
        auto [browser, w] = makeWindow();
        const auto luminance = [](const QColor &colour) {
            const auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
            return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
        };
        const QPalette palette = w->Frame3->palette();
        const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
        const QColor background = palette.color(QPalette::Active, w->Frame3->backgroundRole());
        const double lighter = std::max(luminance(text), luminance(background));
        const double darker = std::min(luminance(text), luminance(background));
        const double contrast = (lighter + 0.05) / (darker + 0.05);
        QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3:1").arg(text.name(), background.name()).arg(contrast)));
        QVERIFY2(text.red() == text.green() && text.green() == text.blue() && text != Qt::black, qPrintable(text.name()));
    }

    void exitEndsProgram_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("File > Exit") << "mnuExit";
        QTest::newRow("toolbar Exit") << "tbExit";
        QTest::newRow("toolbar Exit from a pop-up") << "tbExit in popup";
    }
    // The program's own event loop ends with the code 0.
    void exitEndsProgram()
    {
        QFETCH(QString, command);
        auto [browser, w] = makeActiveWindow();
        if (command == QLatin1String("tbExit in popup")) {
            // Exit reached while the Font Size pop-up runs its own loop.
            QTimer::singleShot(0, w.get(), [form = w.get()] { form->tbFont->trigger(); });
            QTimer::singleShot(50, w.get(), [form = w.get()] { form->tbExit->trigger(); });
        } else {
            QTimer::singleShot(0, w.get(),
                               [form = w.get(), command] { form->findChild<QAction *>(command)->trigger(); });
        }
        QTimer::singleShot(10000, w.get(), [] { QCoreApplication::exit(1); });
        QCOMPARE(QCoreApplication::exec(), 0);
    }
};

QTEST_MAIN(tst_frmMain)
#include "tst_frmmain.moc"
