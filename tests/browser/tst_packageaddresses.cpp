// What the package's scheme serves and which address a typed text becomes:
// plain functions, tested without a web view or the web engine.
#include "PackageScheme.h"
#include "ProgramFolder.h"
#include "WebBrowserControl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

// Checks by tables how a pack: address becomes a file below a root folder, which MIME type a file
// name gets, and which URL a typed text becomes for a given program folder. The first test builds
// a new folder tree for each row, with bait outside the root, and asks PackageScheme for the file.
// The other two compare a return value with the one in the row. An empty string or an empty QUrl
// means refused.
class tst_PackageAddresses : public QObject
{
    Q_OBJECT

private slots:
    void schemeServesOnlyFilesInsideRoot_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("served");
        QTest::newRow("page file") << "/page.dat" << true;
        QTest::newRow("subfolder file") << "/images/pic.png" << true;
        QTest::newRow("folder") << "/images" << false;
        QTest::newRow("missing") << "/none.dat" << false;
        QTest::newRow("dot-dot") << "/../secret.txt" << false;
        QTest::newRow("dot-dot in subfolder") << "/images/../../secret.txt" << false;
        QTest::newRow("link leading out") << "/escape/secret.txt" << false;
        QTest::newRow("link to outside file") << "/secret-link.txt" << false;
    }
    void schemeServesOnlyFilesInsideRoot()
    {
        QFETCH(QString, path);
        QFETCH(bool, served);
        QTemporaryDir top;
        const QString root = top.filePath(QStringLiteral("root"));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/images")));
        const auto touch = [](const QString &file) {
            QFile f(file);
            return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
        };
        QVERIFY(touch(root + QStringLiteral("/page.dat")));
        QVERIFY(touch(root + QStringLiteral("/images/pic.png")));
        // This file exists, so the dot-dot and link rows are refused for where they lead and not
        // because nothing is there.
        QVERIFY(touch(top.filePath(QStringLiteral("secret.txt"))));
        // The link points to the folder above root. The address /escape/secret.txt therefore looks
        // as if it stayed inside, and only following the link shows that it does not.
        QVERIFY(QFile::link(top.path(), root + QStringLiteral("/escape")));
        QVERIFY(QFile::link(top.filePath(QStringLiteral("secret.txt")), root + QStringLiteral("/secret-link.txt")));

        QUrl url;
        url.setScheme(QStringLiteral("pack"));
        url.setPath(path);
        const QString file = PackageScheme::fileForUrl(root, url);
        QCOMPARE(!file.isEmpty(), served);
        // The canonical root is compared because the temporary folder may itself be reached
        // through a link. The slash at the end keeps a neighbour such as root2 from passing as
        // root.
        if (served)
            QVERIFY(file.startsWith(QFileInfo(root).canonicalFilePath() + QLatin1Char('/')));
    }

    void mimeTypes_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("mime");
        QTest::newRow("page") << "d11314.dat" << QByteArray("text/html");
        // The case of the name does not matter: .DAT is served as a page like .dat.
        QTest::newRow("page upper case") << "D11314.DAT" << QByteArray("text/html");
        QTest::newRow("style") << "package.css" << QByteArray("text/css");
        QTest::newRow("picture") << "images/header.png" << QByteArray("image/png");
    }
    void mimeTypes()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, mime);
        QCOMPARE(PackageScheme::mimeTypeFor(file), mime);
    }

    void addressesHandedToEngine_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QUrl>("url");
        const QString folder = corvane::programFolder();
        QTest::newRow("page file") << folder << folder + "/d11314.dat" << QUrl(QStringLiteral("pack:/d11314.dat"));
        QTest::newRow("file in subfolder") << folder << folder + "/ebooks/a.pdf" << QUrl(QStringLiteral("pack:/ebooks/a.pdf"));
        QTest::newRow("file outside folder") << folder << "/tmp/x.html" << QUrl(QStringLiteral("file:///tmp/x.html"));
        // The folder is no page of the package, so it keeps its file: address although it starts
        // with the program folder's path.
        QTest::newRow("folder itself") << folder << folder + "/" << QUrl::fromLocalFile(folder + "/");
        QTest::newRow("web address") << folder << "www.example.org/a" << QUrl(QStringLiteral("http://www.example.org/a"));
        QTest::newRow("about") << folder << "about:blank" << QUrl(QStringLiteral("about:blank"));
        // Typed with its scheme: taken as it is, or refused, never guessed at.
        QTest::newRow("full address") << folder << " https://www.example.org/a b " << QUrl(QStringLiteral("https://www.example.org/a%20b"));
        // A host that cannot be parsed gives an empty QUrl, with no attempt to repair it.
        QTest::newRow("broken IPv6 host") << folder << "http://[::1" << QUrl();
        QTest::newRow("blank in host") << folder << "http://a b.example" << QUrl();
        QTest::newRow("no host") << folder << "https://" << QUrl();
        // A package run from a file system's root: the program folder is "/".
        QTest::newRow("root folder page") << "/" << "/d11314.dat" << QUrl(QStringLiteral("pack:/d11314.dat"));
        // The root folder already ends in a slash. Adding another before comparing would look for
        // paths starting with "//" and miss this one.
        QTest::newRow("root folder subfolder") << "/" << "/ebooks/a.pdf" << QUrl(QStringLiteral("pack:/ebooks/a.pdf"));
        // Both sides need tidying before they are compared: "/./" comes down to "/" and
        // "//d11314.dat" to "/d11314.dat".
        QTest::newRow("root with trailing parts") << "/./" << "//d11314.dat" << QUrl(QStringLiteral("pack:/d11314.dat"));
    }
    void addressesHandedToEngine()
    {
        QFETCH(QString, folder);
        QFETCH(QString, address);
        QFETCH(QUrl, url);
        QCOMPARE(WebBrowserControl::addressFor(folder, address), url);
    }
};

QTEST_GUILESS_MAIN(tst_PackageAddresses)
#include "tst_packageaddresses.moc"
