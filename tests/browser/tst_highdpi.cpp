// On a 2x screen (this test runs with QT_SCALE_FACTOR=2) every picture the main
// window shows comes from a source with twice the pixels, not a 1x picture
// blown up. New pictures in the window are covered without changes here.
#include "FakeBrowser.h"
#include "frmMain.h"

#include <QAction>
#include <QLabel>
#include <QTest>

class tst_HighDpi : public QObject
{
    Q_OBJECT

    std::unique_ptr<frmMain> form;

private slots:
    void initTestCase()
    {
        QVERIFY2(qFuzzyCompare(qApp->devicePixelRatio(), 2.0), "run with QT_SCALE_FACTOR=2");
        form = std::make_unique<frmMain>(std::make_unique<FakeBrowser>());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    void labelPicturesHave2xPixels()
    {
        int pictures = 0;
        for (QLabel *label : form->findChildren<QLabel *>()) {
            const QPixmap picture = label->pixmap();
            if (picture.isNull())
                continue;
            ++pictures;
            QVERIFY2(qFuzzyCompare(picture.devicePixelRatio(), 2.0), qPrintable(label->objectName()));
        }
        QVERIFY(pictures >= 4); // the store picture and the three banners
    }

    void iconsHave2xPixels()
    {
        QList<QPair<QString, QIcon>> icons{{QStringLiteral("window"), form->windowIcon()}};
        for (QAction *action : form->findChildren<QAction *>())
            if (!action->icon().isNull())
                icons.append({action->objectName(), action->icon()});
        QVERIFY(icons.size() >= 13); // the window and twelve toolbar buttons

        for (const auto &[name, icon] : icons) {
            // The smallest size is the 1x picture; at ratio 2 it must come with twice the pixels.
            const QSize logical = icon.availableSizes().constFirst();
            const QPixmap shown = icon.pixmap(logical, 2.0);
            QVERIFY2(shown.size() == logical * 2, qPrintable(name));
        }
    }

    void pictureFillsItsLabelSharp()
    {
        // What the screen gets: the store picture grabbed at 2x equals its @2x source.
        QLabel *store = form->findChild<QLabel *>(QStringLiteral("Image1"));
        QVERIFY(store);
        const QImage grabbed = store->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage source = QImage(QStringLiteral(":/images/store@2x.png")).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(grabbed.size(), source.size());
        QCOMPARE(grabbed, source);
    }
};

QTEST_MAIN(tst_HighDpi)
#include "tst_highdpi.moc"
