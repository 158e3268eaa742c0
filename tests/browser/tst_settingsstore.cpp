/*
 * Checks the settings store against a real ini file in the user's configuration folder. Before
 * each test, and before each row of a data table, init clears the store's path, so nothing carries
 * over from one to the next. A test then saves through the store or puts its own file, folder or
 * pipe at that path, and reads back through GetSetting. Where the stored form matters it also
 * reads the raw bytes, because a value equal to its default would look right even if it had never
 * been written.
 */
#include "SettingsStore.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <QStandardPaths>
#include <QTest>

using SettingsStore::Switch;

class tst_SettingsStore : public QObject
{
    Q_OBJECT

    static bool writeStore(const QString &path, const QByteArray &content)
    {
        // Writes the bytes past the store, so that text the store itself would not produce can be
        // tried. A short or failed write returns false, and the file is closed on return, before
        // the caller reads it.
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
    }

    // This has to be the very path the store uses: the tests put things there and read the result
    // from there.
    QString storePath() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
               + QStringLiteral("/Corvane eBook Package.ini");
    }

private slots:
    // The folder is made first because neither opening a file for writing nor mkfifo creates
    // missing parents. Two removals follow: the first takes a file or a pipe but not a folder, the
    // second takes the folder that unusableStoreGivesDefaultsAndNeverFails leaves behind.
    void init()
    {
        QDir().mkpath(QFileInfo(storePath()).absolutePath());
        QFile::remove(storePath());
        QDir(storePath()).removeRecursively();
    }

    void readsStoredTextAsNumber_data()
    {
        // A null QString stands for the absent key, while "" in the last row is empty but not null
        // and really is stored. The text must come back exactly as saved; only the switch is
        // judged by its value, so "01" stays "01" and reads as On.
        QTest::addColumn<QString>("stored"); // empty: key absent
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<Switch>("expectedSwitch");
        QTest::newRow("absent takes default") << QString() << "1" << Switch::On;
        QTest::newRow("1") << "1" << "1" << Switch::On;
        QTest::newRow("0") << "0" << "0" << Switch::Off;
        QTest::newRow("01 reads as 1") << "01" << "01" << Switch::On;
        QTest::newRow("00 reads as 0") << "00" << "00" << Switch::Off;
        QTest::newRow("1.0 reads as 1") << "1.0" << "1.0" << Switch::On;
        QTest::newRow("0.0 reads as 0") << "0.0" << "0.0" << Switch::Off;
        QTest::newRow("1. reads as 1") << "1." << "1." << Switch::On;
        QTest::newRow("1.5 is neither") << "1.5" << "1.5" << Switch::Other;
        QTest::newRow("0.01 is neither") << "0.01" << "0.01" << Switch::Other;
        // Its value would be 1, but the exponent form is not accepted.
        QTest::newRow("1e0 is no decimal") << "1e0" << "1e0" << Switch::Other;
        QTest::newRow("2 is neither") << "2" << "2" << Switch::Other;
        QTest::newRow("no number is neither") << "abc" << "abc" << Switch::Other;
        QTest::newRow("empty text is neither") << "" << "" << Switch::Other;
    }

    void readsStoredTextAsNumber()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expectedText);
        QFETCH(Switch, expectedSwitch);
        // Testing isEmpty here instead would skip the save for the empty text too, and that row
        // would get the default "1".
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
        // The section must open the file, with nothing before it.
        QVERIFY2(content.startsWith("[Settings]"), content.constData());
        QVERIFY(content.contains("CompactMode=1"));
        QVERIFY(content.contains("FirstRun=0"));
        // A later write replaces the value, and every reader sees it at once.
        SettingsStore::SaveSetting(QStringLiteral("CompactMode"), QStringLiteral("0"));
        QCOMPARE(SettingsStore::GetSetting(SettingsStore::CompactMode), QStringLiteral("0"));
    }

    void defaultsOfAllKeysOnFreshProfile()
    {
        // init has just removed the file, so each of these values can only be the built-in
        // default.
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
        // The save has nowhere to go and must fail quietly. It writes "1" where the default is
        // "0", so the next check also shows that the value was not kept in memory.
        SettingsStore::SaveSetting(QStringLiteral("CompactMode"), QStringLiteral("1"));
        QCOMPARE(SettingsStore::GetSetting(SettingsStore::CompactMode), QStringLiteral("0"));
        QVERIFY(QFileInfo(storePath()).isDir());
    }

    // A file the store cannot parse keeps the values it could read, and a
    // later save reaches the file with every known key it held.
    void malformedStoreKeepsValuesAndLaterSavesPersist_data()
    {
        // Each row holds UrlBox=0, the opposite of its default "1", so reading "0" proves that the
        // value came from the damaged file.
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("bracket without close") << QByteArray("[Settings]\nUrlBox=0\n[Sett\nNewSearchWin=0\n");
        QTest::newRow("lone bracket first") << QByteArray("[\n[Settings]\nUrlBox=0\n");
        QTest::newRow("truncated section header") << QByteArray("[Settings\nUrlBox=0\n");
        QTest::newRow("truncated at the end") << QByteArray("[Settings]\nUrlBox=0\n[Se");
    }
    void malformedStoreKeepsValuesAndLaterSavesPersist()
    {
        QFETCH(QByteArray, content);
        QVERIFY(writeStore(storePath(), content));
        QCOMPARE(SettingsStore::GetSetting(SettingsStore::UrlBox), QStringLiteral("0"));

        // What the splash screen writes at the first start.
        SettingsStore::SaveSetting(QStringLiteral("FirstRun"), QStringLiteral("0"));
        SettingsStore::SaveSetting(QStringLiteral("SplashScreen"), QStringLiteral("1"));
        QCOMPARE(SettingsStore::GetSetting(SettingsStore::FirstRun), QStringLiteral("0"));
        // "1" is also the default here, so this check alone does not show that the save arrived;
        // the search of the raw bytes below does.
        QCOMPARE(SettingsStore::GetSetting(SettingsStore::SplashScreen), QStringLiteral("1"));
        QCOMPARE(SettingsStore::GetSetting(SettingsStore::UrlBox), QStringLiteral("0"));

        QFile file(storePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        // UrlBox was never saved by this test, so finding it here shows that the saves carried
        // over what the damaged file held.
        QVERIFY2(written.contains("FirstRun=0") && written.contains("SplashScreen=1") && written.contains("UrlBox=0"),
                 written.constData());
        // No temporary store is left beside it.
        const QStringList beside = QDir(QFileInfo(storePath()).absolutePath()).entryList(QDir::Files);
        // The whole folder is compared, so any other visible file in it fails the test as well.
        QCOMPARE(beside, QStringList{QStringLiteral("Corvane eBook Package.ini")});
    }

    // A named pipe at the store's path: reads give the defaults and writes are
    // dropped, at once, without opening the pipe (which would block).
    void pipeAtStorePathNeverBlocks()
    {
        // mkfifo fails if something already exists at the path, so it relies on init. Opening a
        // pipe for reading waits until a writer opens it, so a store that tried would hang the
        // test here.
        QVERIFY(::mkfifo(QFile::encodeName(storePath()).constData(), 0600) == 0);
        SettingsStore::SaveSetting(QStringLiteral("CompactMode"), QStringLiteral("1"));
        QCOMPARE(SettingsStore::GetSetting(SettingsStore::CompactMode), QStringLiteral("0"));
        // With no readable file, UrlBox falls back to "1" and CompactMode to "0", whatever was
        // saved just before.
        QCOMPARE(SettingsStore::GetSetting(SettingsStore::UrlBox), QStringLiteral("1"));
        QVERIFY(QFileInfo(storePath()).exists() && !QFileInfo(storePath()).isFile()); // the pipe is left as it is
        // init would clear the pipe before another test, but none follows this one.
        QFile::remove(storePath());
    }
};

// Gives the tests a core application without a GUI, so they need no display.
QTEST_GUILESS_MAIN(tst_SettingsStore)
#include "tst_settingsstore.moc"
