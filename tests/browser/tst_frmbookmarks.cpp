#include "BookmarkTable.h"
#include "ClickLabel.h"
#include "Commands.h"
#include "ProductAddresses.h"
#include "SecondaryWindowFixture.h"
#include "Twips.h"
#include "frmBookmarks.h"

#include <QSet>
#include <QTest>

using corvane::twipsToPixels;
using namespace fixture;
using BookmarkTable::LinkKind;

namespace {

const BookmarkTable::Entry &entryAt(int tab, int order)
{
    for (const auto &entry : BookmarkTable::entries())
        if (entry.tab == tab && entry.order == order)
            return entry;
    qFatal("no entry %d/%d", tab, order);
}

const BookmarkTable::Entry &trackingEntry()
{
    return entryAt(3, 1);
}

// Clicks the tab as a user would, on its caption.
void clickTab(frmBookmarks &window, int index)
{
    const QPoint centre = window.SSTab1->tabRect(index).center();
    QWidget *row = window.SSTab1->childAt(centre);
    QVERIFY(row);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->mapFrom(window.SSTab1, centre));
    QCOMPARE(window.SSTab1->currentIndex(), index);
}

void clickTitle(frmBookmarks &window, const BookmarkTable::Entry &entry)
{
    auto *title = window.findChild<ClickLabel *>(entry.titleLabel);
    QVERIFY(title);
    QVERIFY(title->isVisible());
    QTest::mouseClick(title, Qt::LeftButton);
}

} // namespace

class tst_frmBookmarks : public QObject
{
    Q_OBJECT

    UrlRecorder recorder;

private slots:
    void initTestCase() { recorder.install(); }
    void cleanupTestCase() { recorder.uninstall(); }

    // Ctrl+Tab / Ctrl+PgDn and Ctrl+Shift+Tab / Ctrl+PgUp change the tab,
    // wherever the focus is in the window, round the ends.
    void keysChangeTabs()
    {
        frmBookmarks window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const int tabs = window.SSTab1->count();
        QVERIFY(tabs > 2);
        window.SSTab1->setCurrentIndex(0);
        const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, key, modifiers);
            return window.SSTab1->currentIndex();
        };
        QCOMPARE(press(Qt::Key_Tab, Qt::ControlModifier), 1);
        QCOMPARE(press(Qt::Key_PageDown, Qt::ControlModifier), 2);
        QCOMPARE(press(Qt::Key_PageUp, Qt::ControlModifier), 1);
        QCOMPARE(press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier), 0);
        QCOMPARE(press(Qt::Key_PageUp, Qt::ControlModifier), tabs - 1);
        QCOMPARE(press(Qt::Key_PageDown, Qt::ControlModifier), 0);
    }
    void init()
    {
        clearStore();
        recorder.opened.clear();
    }

    void tableHoldsThirtyEntriesInTheirPlaces()
    {
        const auto &entries = BookmarkTable::entries();
        QCOMPARE(entries.size(), 30);
        QCOMPARE(BookmarkTable::tabCaptions(),
                 QStringList({" Webpage Design", " Software", "Miscellaneous", " Website Services", " eCommerce",
                              " Promotion"}));
        // Title and description labels by tab, from the top.
        const QList<QStringList> places{
            {"Label35/Label38", "Label15/Label16", "Label36/Label37", "Label53/Label54"},
            {"Label17/Label18", "Label31/Label32", "Label43/Label45", "Label44/Label46", "Label51/Label52"},
            {"Label59/Label60", "Label27/Label28", "Label29/Label30", "Label47/Label48", "Label55/Label56",
             "Label57/Label58"},
            {"Label1/Label12", "Label10/Label11", "Label14/Label13", "Label8/Label9", "Label39/Label40"},
            {"Label2/Label3", "Label33/Label34", "Label6/Label7", "Label4/Label5", "Label49/Label50"},
            {"Label19/Label20", "Label21/Label22", "Label23/Label24", "Label25/Label26", "Label41/Label42"},
        };
        QSet<QString> names, titles, links;
        for (const auto &entry : entries) {
            QVERIFY(entry.tab >= 0 && entry.tab < places.size());
            QVERIFY(entry.order >= 1 && entry.order <= places.at(entry.tab).size());
            QCOMPARE(entry.titleLabel + "/" + entry.descriptionLabel, places.at(entry.tab).at(entry.order - 1));
            names << entry.titleLabel << entry.descriptionLabel;
            titles << entry.title;
            links << entry.link;
            QVERIFY(!entry.description.isEmpty());
            QVERIFY2(QUrl(entry.link, QUrl::StrictMode).isValid() && entry.link.startsWith("https://"),
                     qPrintable(entry.link));
        }
        QCOMPARE(names.size(), 60);
        QCOMPARE(titles.size(), 30);
        QCOMPARE(links.size(), 30);
    }

    void linkKindsCarryTheVendorsIdentifiers()
    {
        using namespace corvane::addresses;
        int affiliates = 0, referrals = 0, tracking = 0;
        for (const auto &entry : BookmarkTable::entries()) {
            switch (entry.kind) {
            case LinkKind::Affiliate:
                ++affiliates;
                QVERIFY(entry.link.startsWith(affiliateRedirectHost + "/?" + affiliateId + "/"));
                break;
            case LinkKind::Referral:
                ++referrals;
                QVERIFY(entry.link.contains(affiliateId) || entry.link.contains(trafficExchangeMemberNumber));
                break;
            case LinkKind::Tracking:
                ++tracking;
                QVERIFY(entry.link.contains(hostingAffiliateNumber));
                break;
            case LinkKind::Site:
                QVERIFY(!entry.link.contains(affiliateId));
                break;
            }
            // Only the tracking entry shows another address than it opens: its
            // site's plain home address.
            if (entry.kind == LinkKind::Tracking) {
                QCOMPARE_NE(entry.display, entry.link);
                QCOMPARE(QUrl(entry.display).host(), QUrl(entry.link).host());
                QCOMPARE(QUrl(entry.display).path(), QStringLiteral("/"));
                QVERIFY(!QUrl(entry.display).hasQuery());
            } else {
                QCOMPARE(entry.display, entry.link);
            }
        }
        QCOMPARE(affiliates, 8);
        QCOMPARE(referrals, 2);
        QCOMPARE(tracking, 1);
        QCOMPARE(&trackingEntry(), &entryAt(3, 1));
        QCOMPARE(trackingEntry().kind, LinkKind::Tracking);
    }

    // Every tab shows its entries top to bottom, none overlapping another or
    // the Close button, titles on one line with the link look, descriptions
    // plain and within three lines.
    void tabsShowTheirEntries()
    {
        auto main = makeMainWindow();
        frmBookmarks window(main.form.get());
        Commands::connectBookmarks(window, *main.form);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowTitle(), QStringLiteral(" Bookmarks"));
        QCOMPARE(window.size(), QSize(twipsToPixels(6915), twipsToPixels(6885)));
        QCOMPARE(window.minimumSize(), window.maximumSize());
        QCOMPARE(window.windowType(), Qt::Tool);
        QVERIFY(!(window.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));

        // Two rows of three tabs.
        for (int tab = 0; tab < 6; ++tab) {
            QCOMPARE(window.SSTab1->tabText(tab), BookmarkTable::tabCaptions().at(tab));
            QCOMPARE(window.SSTab1->tabRect(tab).y(), window.SSTab1->tabRect(tab < 3 ? 0 : 3).y());
            QVERIFY(window.SSTab1->rect().contains(window.SSTab1->tabRect(tab)));
        }
        QVERIFY(window.SSTab1->tabRect(3).y() >= window.SSTab1->tabRect(0).bottom());

        const QList<QPushButton *> closes{window.Command1, window.Command2, window.Command3,
                                          window.Command4, window.Command5, window.Command6};
        const int lineHeight = window.fontMetrics().lineSpacing();
        for (int tab = 0; tab < 6; ++tab) {
            clickTab(window, tab);
            QWidget *page = window.SSTab1->widget(tab);
            QVERIFY(page->isVisible());
            QCOMPARE(closes.at(tab)->parentWidget(), page);
            QVERIFY(closes.at(tab)->isVisible());
            int bottom = 0;
            for (int order = 1;; ++order) {
                const auto it = std::find_if(BookmarkTable::entries().begin(), BookmarkTable::entries().end(),
                                             [&](const auto &e) { return e.tab == tab && e.order == order; });
                if (it == BookmarkTable::entries().end())
                    break;
                auto *title = page->findChild<ClickLabel *>(it->titleLabel);
                auto *description = page->findChild<QLabel *>(it->descriptionLabel);
                QVERIFY(title && description);
                QVERIFY(!qobject_cast<ClickLabel *>(description));
                QCOMPARE(title->text(), it->title);
                QCOMPARE(description->text(), it->description);
                QVERIFY(title->isVisible() && description->isVisible());

                QVERIFY(title->font().bold() && title->font().underline());
                QCOMPARE(title->palette().color(QPalette::WindowText), QColor(0, 0, 255));
                QCOMPARE(title->cursor().shape(), Qt::BitmapCursor);
                QVERIFY(!description->font().underline() && !description->font().bold());
                QCOMPARE_NE(description->palette().color(QPalette::WindowText), QColor(0, 0, 255));

                QVERIFY2(title->y() >= bottom, qPrintable(it->titleLabel));
                QCOMPARE(description->x(), title->x());
                QVERIFY(title->sizeHint().width() <= title->width());
                QVERIFY(title->sizeHint().height() <= description->y() - title->y());
                QVERIFY2(description->heightForWidth(description->width()) <= description->height(),
                         qPrintable(it->descriptionLabel));
                QVERIFY2(description->height() <= 3 * lineHeight + 2, qPrintable(it->descriptionLabel));
                QVERIFY(page->rect().contains(description->geometry()));
                bottom = description->geometry().bottom() + 1;
            }
            QVERIFY(bottom <= closes.at(tab)->y());
        }
    }

    void openersShowCatalogueOnMiscellaneous_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::newRow("lblnav3") << "lblnav3";
        QTest::newRow("mnuSec3") << "mnuSec3";
        QTest::newRow("mnuTE") << "mnuTE";
        QTest::newRow("tbBookmarks") << "tbBookmarks";
    }
    void openersShowCatalogueOnMiscellaneous()
    {
        QFETCH(QString, opener);
        auto main = makeMainWindow();
        main.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.form.get()));
        const auto open = [&] {
            if (auto *label = main.form->findChild<QLabel *>(opener))
                QTest::mouseClick(label, Qt::LeftButton);
            else if (opener == "tbBookmarks")
                main.form->Toolbar1->actionTriggered(main.form->tbBookmarks); // as the toolbar reports a click
            else
                main.form->findChild<QAction *>(opener)->trigger();
        };
        for (int opening = 0; opening < 2; ++opening) {
            int shownTab = -1;
            QVERIFY(whileModal(open, [&](QWidget *modal) {
                auto *window = qobject_cast<frmBookmarks *>(modal);
                QVERIFY(window);
                QVERIFY(window->isModal());
                shownTab = window->SSTab1->currentIndex();
                QVERIFY(window->Tab2->isVisible());
                clickTab(*window, 5); // the next opening starts on Miscellaneous again
                window->close();
            }));
            QCOMPARE(shownTab, 2);
        }
        // Opening the catalogue navigates nowhere.
        QCOMPARE(main.browser->calls, QStringList());
    }

    // The stored IntBrowser, read at load: 0 (and absent) hands addresses to
    // the system's web browser, 1 opens them in the main window, others as 0.
    void openMode_data()
    {
        QTest::addColumn<QString>("stored"); // null: absent
        QTest::addColumn<QString>("mode");
        QTest::newRow("absent") << QString() << "new window";
        QTest::newRow("0") << "0" << "new window";
        QTest::newRow("00") << "00" << "new window";
        QTest::newRow("1") << "1" << "main window";
        QTest::newRow("01") << "01" << "main window";
        // Any other value is the default: never a title that does nothing.
        QTest::newRow("2") << "2" << "new window";
        QTest::newRow("-1") << "-1" << "new window";
        QTest::newRow("no number") << "yes" << "new window";
    }
    void openMode()
    {
        QFETCH(QString, stored);
        QFETCH(QString, mode);
        store("IntBrowser", stored);
        auto main = makeMainWindow();
        main.browser->calls.clear();
        const QString urlBoxBefore = main.form->UrlBox->text();
        frmBookmarks window(main.form.get());
        Commands::connectBookmarks(window, *main.form);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        store("IntBrowser", mode == "main window" ? "0" : "1"); // read once, at load

        const auto &first = entryAt(2, 4);
        clickTitle(window, first);
        if (mode == "main window") {
            QCOMPARE(main.browser->calls, QStringList{"Navigate " + first.link});
            QCOMPARE(main.form->UrlBox->text(), first.display);
            QVERIFY(!window.isVisible());
            QVERIFY(recorder.opened.isEmpty());
            return;
        }
        QTest::mouseClick(window.findChild<QLabel *>(first.descriptionLabel), Qt::LeftButton);
        clickTab(window, 0);
        clickTitle(window, entryAt(0, 2));
        clickTab(window, 3);
        clickTitle(window, trackingEntry());

        QVERIFY(window.isVisible());
        QCOMPARE(window.SSTab1->currentIndex(), 3);
        QVERIFY(main.browser->calls.isEmpty());
        QCOMPARE(main.form->UrlBox->text(), urlBoxBefore);
        if (mode == "new window")
            QCOMPARE(recorder.opened,
                     QList<QUrl>({QUrl(first.link), QUrl(entryAt(0, 2).link), QUrl(trackingEntry().link)}));
        else
            QVERIFY(recorder.opened.isEmpty());
    }

    void mainWindowModeShowsDisplayAddress_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("order");
        QTest::newRow("site") << 0 << 1;
        QTest::newRow("affiliate link") << 5 << 5;
        QTest::newRow("tracking: plain home address") << 3 << 1;
    }
    void mainWindowModeShowsDisplayAddress()
    {
        QFETCH(int, tab);
        QFETCH(int, order);
        store("IntBrowser", "1");
        auto main = makeMainWindow();
        main.browser->calls.clear();
        const auto &entry = entryAt(tab, order);
        QVERIFY(whileModal([&] { main.form->mnuTE->trigger(); },
                           [&](QWidget *modal) {
                               auto *window = qobject_cast<frmBookmarks *>(modal);
                               QVERIFY(window);
                               clickTab(*window, tab);
                               clickTitle(*window, entry);
                           }));
        QCOMPARE(main.browser->calls, QStringList{"Navigate " + entry.link});
        QCOMPARE(main.form->UrlBox->text(), entry.display);
        QVERIFY(recorder.opened.isEmpty());
    }

    void everyCloseClosesWindow_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("control"); // empty: the close box
        for (int tab = 0; tab < 6; ++tab)
            QTest::addRow("Command%d", tab + 1) << tab << QStringLiteral("Command%1").arg(tab + 1);
        QTest::newRow("close box") << 4 << QString();
    }
    void everyCloseClosesWindow()
    {
        QFETCH(int, tab);
        QFETCH(QString, control);
        auto main = makeMainWindow();
        frmBookmarks window(main.form.get());
        Commands::connectBookmarks(window, *main.form);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        clickTab(window, tab);
        if (control.isEmpty()) {
            window.close();
        } else {
            auto *button = window.findChild<QPushButton *>(control);
            QVERIFY(button && button->isVisible());
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QVERIFY(!window.isVisible());
        QVERIFY(!QFile::exists(storePath())); // closing stores nothing
    }
};

QTEST_MAIN(tst_frmBookmarks)
#include "tst_frmbookmarks.moc"
