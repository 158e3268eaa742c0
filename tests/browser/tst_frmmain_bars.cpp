// The main window's search row and status bar, used as a person does:
// Tab into the search row lands on the scope that is chosen, and a status
// message too long for its room ends in an ellipsis without widening the
// fixed-size window.
#include "FakeBrowser.h"
#include "SecondaryWindowFixture.h"
#include "StatusLine.h"
#include "frmMain.h"

#include <QHelpEvent>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <QToolTip>

#include <memory>

namespace {

// A browser that takes no typed address once told so: the address row then
// says why in the status bar.
class RefusingBrowser : public FakeBrowser
{
public:
    bool refuseAddresses = false;
    bool Navigate(const QString &address) override
    {
        return refuseAddresses ? false : FakeBrowser::Navigate(address);
    }
};

QString focusName()
{
    QWidget *focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QStringLiteral("(none)");
}

} // namespace

class tst_frmMainBars : public QObject
{
    Q_OBJECT

private slots:
    void init() { fixture::clearStore(); }

    // The stored scope, what the user does to it, and the scope then chosen.
    void tabLandsOnChosenScope_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("web, as stored") << "0" << "" << "SearchWeb";
        QTest::newRow("package, as stored") << "1" << "" << "SearchPackage";
        QTest::newRow("package clicked") << "0" << "click SearchPackage" << "SearchPackage";
        QTest::newRow("web clicked") << "1" << "click SearchWeb" << "SearchWeb";
        QTest::newRow("arrow key to package") << "0" << "arrow" << "SearchPackage";
        QTest::newRow("arrow key to web") << "1" << "arrow" << "SearchWeb";
        QTest::newRow("set from Options") << "1" << "set SearchWeb" << "SearchWeb";
    }
    void tabLandsOnChosenScope()
    {
        QFETCH(QString, stored);
        QFETCH(QString, change);
        QFETCH(QString, chosen);
        SettingsStore::SaveSetting(SettingsStore::SearchScope, stored);
        auto [browser, w] = fixture::makeMainWindow();
        QWidget *page = browser->widget();
        page->setFocusPolicy(Qt::StrongFocus); // as the web view takes the focus
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        const auto tabFrom = [](QWidget *from, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            QTest::keyClick(from, Qt::Key_Tab, modifiers);
            return focusName();
        };

        const QString name = change.section(QLatin1Char(' '), 1);
        if (change.startsWith(QLatin1String("click"))) {
            QTest::mouseClick(w->findChild<QRadioButton *>(name), Qt::LeftButton);
            w->Command1->setFocus(); // the focus elsewhere again
        } else if (change == QLatin1String("arrow")) {
            page->setFocus(Qt::TabFocusReason);
            tabFrom(page);
            QTest::keyClick(QApplication::focusWidget(), stored == QLatin1String("0") ? Qt::Key_Left : Qt::Key_Right);
            QCOMPARE(focusName(), chosen);
            w->Command1->setFocus();
        } else if (change.startsWith(QLatin1String("set"))) {
            w->findChild<QRadioButton *>(name)->setChecked(true);
        }
        auto *scope = w->findChild<QRadioButton *>(chosen);
        QVERIFY(scope && scope->isChecked());

        // From the page, Tab lands on the chosen scope and then the search
        // box, passing over the other scope both ways.
        page->setFocus(Qt::TabFocusReason);
        QCOMPARE(tabFrom(page), chosen);
        QCOMPARE(tabFrom(scope), QStringLiteral("SearchTerms"));
        QCOMPARE(tabFrom(w->SearchTerms, Qt::ShiftModifier), chosen);
        QCOMPARE(tabFrom(scope, Qt::ShiftModifier), QStringLiteral("WebBrowser1"));
        QVERIFY(scope->isChecked()); // Tab chose nothing
    }

    // Typed text that is no address: the status bar says so, quoting it.
    void statusMessageFitsItsRoom_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("cut");
        QTest::newRow("short") << "two words" << false;
        QTest::newRow("long") << QStringLiteral("WWW ").repeated(20) << true;
        QTest::newRow("long, right to left") << QStringLiteral("\u05E9\u05DC\u05D5\u05DD ").repeated(20) << true;
    }
    void statusMessageFitsItsRoom()
    {
        QFETCH(QString, typed);
        QFETCH(bool, cut);
        auto owned = std::make_unique<RefusingBrowser>();
        RefusingBrowser *browser = owned.get();
        frmMain w(std::move(owned));
        QVERIFY(fixture::startRecord(browser, &w));
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        const QSize size = w.size();
        StatusLine *bar = w.StatusBar1;

        browser->refuseAddresses = true;
        w.UrlBox->setFocus(Qt::MouseFocusReason);
        w.UrlBox->setText(typed);
        QTest::keyClick(w.UrlBox, Qt::Key_Return);
        const QString message = bar->currentMessage();
        QVERIFY2(message.startsWith(QStringLiteral("Cannot open")), qPrintable(message));

        // What is drawn stays left of the clock, whole or cut with an ellipsis.
        const QString shown = bar->shownMessage();
        const int room = w.Panel2->x();
        QVERIFY2(bar->fontMetrics().horizontalAdvance(shown) < room, qPrintable(shown));
        QCOMPARE(bar->fontMetrics().horizontalAdvance(message) >= room, cut);
        if (cut) {
            // The ellipsis ends the text (the isolate's closing mark aside).
            QString text = shown;
            QString whole = message;
            text.remove(QChar(0x2069));
            whole.remove(QChar(0x2069));
            QVERIFY2(text.endsWith(QChar(0x2026)), qPrintable(shown));
            QVERIFY2(whole.startsWith(text.chopped(1)), qPrintable(shown));
            // The whole message is the bar's tooltip.
            const QPoint at(room / 2, bar->height() / 2);
            QHelpEvent help(QEvent::ToolTip, at, bar->mapToGlobal(at));
            QApplication::sendEvent(bar, &help);
            QTRY_COMPARE(QToolTip::text(), message);
            QToolTip::hideText();
        } else {
            QCOMPARE(shown, message);
            QCOMPARE(bar->toolTip(), QString());
        }
        // Neither the message nor a long copyright panel widens the window.
        w.Panel1->setText(typed.repeated(10));
        QCoreApplication::processEvents();
        QCOMPARE(w.size(), size);
        QCOMPARE(bar->width(), w.width());
        QVERIFY(w.Panel2->geometry().right() < w.width());
        // Once the message goes, so does its tooltip.
        bar->clearMessage();
        QCOMPARE(bar->toolTip(), QString());
    }
};

QTEST_MAIN(tst_frmMainBars)
#include "tst_frmmain_bars.moc"
