#include "SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

using SettingsStore::Switch;

class tst_SettingsStore : public QObject
{
    Q_OBJECT

    QString storePath() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
               + QStringLiteral("/Corvane eBook Package.ini");
    }

private slots:
    void init()
    {
        QDir().mkpath(QFileInfo(storePath()).absolutePath());
        QFile::remove(storePath());
        QDir(storePath()).removeRecursively();
    }

    void readsStoredTextAsNumber_data()
    {
        QTest::addColumn<QString>("stored"); // empty: key absent
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<Switch>("expectedSwitch");
        QTest::newRow("absent takes default") << QString() << "1" << Switch::On;
        QTest::newRow("1") << "1" << "1" << Switch::On;
        QTest::newRow("0") << "0" << "0" << Switch::Off;
        QTest::newRow("01 reads as 1") << "01" << "01" << Switch::On;
        QTest::newRow("00 reads as 0") << "00" << "00" << Switch::Off;
        QTest::newRow("2 is neither") << "2" << "2" << Switch::Other;
        QTest::newRow("no number is neither") << "abc" << "abc" << Switch::Other;
        QTest::newRow("empty text is neither") << "" << "" << Switch::Other;
    }

    void readsStoredTextAsNumber()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expectedText);
        QFETCH(Switch, expectedSwitch);
        if (!stored.isNull())
            SettingsStore::SaveSetting(QStringLiteral("UrlBox"), stored);
        const QString text = SettingsStore::GetSetting(SettingsStore::UrlBox);
        QCOMPARE(text, expectedText);
        QCOMPARE(SettingsStore::readSwitch(text), expectedSwitch);
    }

    void writesIntoSettingsSectionOfOneFile()
    {
        SettingsStore::SaveSetting(QStringLiteral("CompactMode"), QStringLiteral("1"));
        SettingsStore::SaveSetting(QStringLiteral("FirstRun"), QStringLiteral("0"));
        QFile file(storePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        QVERIFY2(content.startsWith("[Settings]"), content.constData());
        QVERIFY(content.contains("CompactMode=1"));
        QVERIFY(content.contains("FirstRun=0"));
        // A later write replaces the value, and every reader sees it at once.
        SettingsStore::SaveSetting(QStringLiteral("CompactMode"), QStringLiteral("0"));
        QCOMPARE(SettingsStore::GetSetting(SettingsStore::CompactMode), QStringLiteral("0"));
    }

    void defaultsOfAllKeysOnFreshProfile()
    {
        QCOMPARE(SettingsStore::GetSetting(SettingsStore::UrlBox), QStringLiteral("1"));
        QCOMPARE(SettingsStore::GetSetting(SettingsStore::NewSearchWin), QStringLiteral("1"));
        QCOMPARE(SettingsStore::GetSetting(SettingsStore::CompactMode), QStringLiteral("0"));
        QCOMPARE(SettingsStore::GetSetting(SettingsStore::SplashScreen), QStringLiteral("1"));
        QCOMPARE(SettingsStore::GetSetting(SettingsStore::FirstRun), QStringLiteral("1"));
        QCOMPARE(SettingsStore::GetSetting(SettingsStore::IntBrowser), QStringLiteral("0"));
    }

    void unusableStoreGivesDefaultsAndNeverFails()
    {
        // A folder where the file should be: it can be neither read nor written.
        QVERIFY(QDir().mkpath(storePath()));
        SettingsStore::SaveSetting(QStringLiteral("CompactMode"), QStringLiteral("1"));
        QCOMPARE(SettingsStore::GetSetting(SettingsStore::CompactMode), QStringLiteral("0"));
        QVERIFY(QFileInfo(storePath()).isDir());
    }
};

QTEST_GUILESS_MAIN(tst_SettingsStore)
#include "tst_settingsstore.moc"
