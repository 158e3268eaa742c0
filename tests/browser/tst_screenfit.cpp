// The main window on screens of several sizes and scales (each run of this
// test has its own screen; see CMakeLists.txt): where the design fits it is
// exact; where not, the whole frame stays in the screen's available area and
// every control is shown whole, inside the window, clear of the others.
#include "FakeBrowser.h"
#include "ScreenFit.h"
#include "Twips.h"
#include "frmMain.h"

#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

class tst_ScreenFit : public QObject
{
    Q_OBJECT

    std::unique_ptr<frmMain> w;

    // The controls a user reaches, each with its place in window coordinates.
    QList<QWidget *> controls() const
    {
        QList<QWidget *> list{w->Frame1, w->Image1, w->UrlBox, w->UrlGo, w->WebBrowser1->widget(), w->Frame3,
                              w->SearchGo, w->Ad1, w->menuBar(), w->StatusBar1};
        for (QAction *button : w->Toolbar1->actions())
            if (QWidget *widget = w->Toolbar1->widgetForAction(button)) {
                if (widget->objectName().isEmpty())
                    widget->setObjectName(button->objectName());
                list << widget;
            }
        return list;
    }
    QRect inWindow(QWidget *control) const { return {control->mapTo(w.get(), QPoint()), control->size()}; }

private slots:
    void initTestCase()
    {
        w = std::make_unique<frmMain>(std::make_unique<FakeBrowser>());
        w->ApplyCompactMode(false); // the tallest mode, banners and search row shown
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }

    void designedSizeWhereItFits()
    {
        const QSize designed(corvane::twipsToPixels(frmMain::designedWidth - frmMain::frameWidthAllowance),
                             corvane::twipsToPixels(frmMain::fullHeight - frmMain::frameHeightAllowance)
                                 + w->menuBar()->sizeHint().height());
        const QRect available = w->screen()->availableGeometry();
        const QMargins frame(w->geometry().left() - w->frameGeometry().left(),
                             w->geometry().top() - w->frameGeometry().top(),
                             w->frameGeometry().right() - w->geometry().right(),
                             w->frameGeometry().bottom() - w->geometry().bottom());
        const bool fits = designed.grownBy(frame).width() <= available.width()
                          && designed.grownBy(frame).height() <= available.height();
        if (!fits)
            QSKIP("the design does not fit this screen");
        QCOMPARE(w->size(), designed);
        QCOMPARE(w->WebBrowser1->widget()->geometry(), corvane::twipsRect(2640, 1320, 8595, 6255));
        QCOMPARE(w->Image1->geometry(), QRect(11, 355, 154, 139));
        QCOMPARE(w->Ad1->geometry(), QRect(272, 515, 468, 60));
    }

    void wholeWindowOnScreen()
    {
        QVERIFY2(w->screen()->availableGeometry().contains(w->frameGeometry()),
                 qPrintable(QStringLiteral("frame %1,%2 %3x%4 on %5x%6")
                                .arg(w->frameGeometry().x())
                                .arg(w->frameGeometry().y())
                                .arg(w->frameGeometry().width())
                                .arg(w->frameGeometry().height())
                                .arg(w->screen()->availableGeometry().width())
                                .arg(w->screen()->availableGeometry().height())));
    }

    void everyControlShownWholeAndClear()
    {
        const QList<QWidget *> list = controls();
        QVERIFY(list.size() >= 22); // the panel, rows, page, banner, bars and twelve toolbar buttons
        for (QWidget *control : list) {
            QVERIFY2(control->isVisible(), qPrintable(control->objectName()));
            QVERIFY2(w->rect().contains(inWindow(control)), qPrintable(control->objectName()));
            QVERIFY2(control->width() >= 8 && control->height() >= 8, qPrintable(control->objectName()));
        }
        // Toolbar buttons all on the bar, none behind its overflow button.
        auto *more = w->Toolbar1->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
        QVERIFY(!more || !more->isVisible());
        // The areas of the window do not overlap.
        // (The search button sits inside the search frame by design.)
        const QList<QWidget *> areas{w->Frame1, w->Image1, w->UrlBox, w->UrlGo, w->WebBrowser1->widget(),
                                     w->Frame3, w->Ad1, w->Toolbar1};
        for (QWidget *a : areas)
            for (QWidget *b : areas)
                if (a != b)
                    QVERIFY2(!inWindow(a).intersects(inWindow(b)),
                             qPrintable(a->objectName() + QStringLiteral(" / ") + b->objectName()));
        // The navigation links stay inside their panel.
        for (QWidget *link : w->Frame1->findChildren<QLabel *>())
            QVERIFY2(w->Frame1->rect().contains(link->geometry()), qPrintable(link->objectName()));
    }

    void modesKeepFitting()
    {
        for (bool compact : {true, false}) {
            for (bool row : {false, true}) {
                w->ApplyCompactMode(compact);
                w->ApplyAddressBar(row);
                QVERIFY(w->screen()->availableGeometry().contains(w->frameGeometry()));
                const QRect page = inWindow(w->WebBrowser1->widget());
                QVERIFY(w->rect().contains(page));
                QVERIFY(page.width() >= ScreenFit::minimumPage.width());
                QVERIFY(page.height() >= ScreenFit::minimumPage.height());
            }
        }
    }
};

QTEST_MAIN(tst_ScreenFit)
#include "tst_screenfit.moc"
