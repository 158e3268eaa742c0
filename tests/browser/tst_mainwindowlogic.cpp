// The main window's rules that need no window: banner rotation and clock text.
#include "MainWindowLogic.h"

#include <QTest>
#include <QTime>

// Checks two rules by table: which of three banner flags is set after a rotation, and how a time
// of day reads on a twelve-hour clock. Qt Test runs a slot once for each row of the _data slot
// named after it. The metatype declaration lets Banners values travel through those rows.
Q_DECLARE_METATYPE(MainWindowLogic::Banners)

class tst_MainWindowLogic : public QObject
{
    Q_OBJECT

private slots:
    void bannerRotation_data()
    {
        using B = MainWindowLogic::Banners;
        QTest::addColumn<B>("now");
        QTest::addColumn<B>("next");
        QTest::newRow("Ad1 -> Ad2") << B{true, false, false} << B{false, true, false};
        QTest::newRow("Ad2 -> Ad3") << B{false, true, false} << B{false, false, true};
        QTest::newRow("Ad3 -> Ad1") << B{false, false, true} << B{true, false, false};
        // With two flags set the first decides: Ad1 counts as showing, so Ad2 follows, not Ad3.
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
        // Seconds are dropped, not rounded: 23:59:59 stays 11:59 PM and does not become 12:00 AM.
        QTest::newRow("last minute") << QTime(23, 59, 59) << "11:59 PM";
    }
    void clockText()
    {
        QFETCH(QTime, time);
        QFETCH(QString, text);
        QCOMPARE(MainWindowLogic::clockText(time), text);
    }
};

QTEST_GUILESS_MAIN(tst_MainWindowLogic)
#include "tst_mainwindowlogic.moc"
