#include "MainWindowLogic.h"
#include "PackageScheme.h"
#include "ProgramFolder.h"
#include "WebBrowserControl.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineHistory>

using namespace MainWindowLogic;

class tst_WebBrowser : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> host;
    std::unique_ptr<WebBrowserControl> browser;

    // Runs `start` and waits for the page load it causes; returns its result.
    bool load(const std::function<void()> &start)
    {
        QSignalSpy finished(browser->view(), &QWebEngineView::loadFinished);
        start();
        if (!finished.wait(20000))
            return false;
        return finished.last().at(0).toBool();
    }

    QVariant evaluate(const QString &script)
    {
        QVariant result;
        bool done = false;
        browser->view()->page()->runJavaScript(script, [&](const QVariant &value) {
            result = value;
            done = true;
        });
        if (!QTest::qWaitFor([&] { return done; }, 10000))
            return QStringLiteral("<no answer>");
        return result;
    }

private slots:
    void init()
    {
        host = std::make_unique<QWidget>();
        host->resize(600, 450);
        browser = std::make_unique<WebBrowserControl>(corvane::programFolder(), host.get());
        browser->widget()->resize(573, 417);
        host->show();
    }
    void cleanup()
    {
        browser.reset();
        host.reset();
    }

    void mainPageRendersAsHtml()
    {
        QVERIFY(load([&] { QVERIFY(browser->Navigate(corvane::programFile(mainPageFile))); }));
        QVERIFY(browser->LocationURL().endsWith(QStringLiteral("d11314.dat")));
        QCOMPARE(browser->LocationURL().right(9), QStringLiteral("11314.dat"));
        const QString text = evaluate(QStringLiteral("document.body.innerText")).toString();
        QVERIFY2(text.contains(QStringLiteral("Welcome to the Corvane eBook Package")), qPrintable(text.left(200)));
        QVERIFY2(!text.contains(QStringLiteral("<html")), "page shown as source text");
        // Relative pictures and the style sheet resolve through the same scheme.
        QCOMPARE(evaluate(QStringLiteral("Array.from(document.images).every(i => i.complete && i.naturalWidth > 0) "
                                         "&& document.images.length > 0"))
                     .toBool(),
                 true);
        QCOMPARE(evaluate(QStringLiteral("document.styleSheets.length > 0 && "
                                         "document.styleSheets[0].cssRules.length > 0"))
                     .toBool(),
                 true);
    }

    void backAfterTwoNavigationsReturns()
    {
        QVERIFY(!browser->GoBack()); // nothing to go back to yet
        QVERIFY(load([&] { browser->Navigate(corvane::programFile(mainPageFile)); }));
        QVERIFY(load([&] { browser->Navigate(corvane::programFile(ebookDownloadsFile)); }));
        QVERIFY(load([&] { browser->Navigate(corvane::programFile(resellingFile)); }));
        QVERIFY(load([&] { QVERIFY(browser->GoBack()); }));
        QVERIFY(browser->LocationURL().endsWith(ebookDownloadsFile));
        QVERIFY(load([&] { QVERIFY(browser->GoBack()); }));
        QVERIFY(browser->LocationURL().endsWith(mainPageFile));
        QVERIFY(!browser->GoBack());
        QVERIFY(load([&] { QVERIFY(browser->GoForward()); }));
        QVERIFY(browser->LocationURL().endsWith(ebookDownloadsFile));
    }

    void missingPageShowsErrorAndNothingBreaks()
    {
        QVERIFY(!load([&] { browser->Navigate(corvane::programFile(QStringLiteral("d00000.dat"))); }));
        QVERIFY(load([&] { browser->Navigate(corvane::programFile(softwareDownloadsFile)); }));
        QVERIFY(browser->LocationURL().endsWith(softwareDownloadsFile));
    }

    void pathOutsideProgramFolderIsRefused()
    {
        // An existing file two folders up, reached through the scheme.
        const QString outside = QDir(corvane::programFolder()).absoluteFilePath(QStringLiteral("../CMakeCache.txt"));
        QVERIFY(QFile::exists(outside));
        for (const QString &address : {QStringLiteral("pack:/../CMakeCache.txt"),
                                       QStringLiteral("pack:/%2E%2E/CMakeCache.txt"),
                                       QStringLiteral("pack:/..%2FCMakeCache.txt")}) {
            QVERIFY2(!load([&] { browser->view()->load(QUrl(address)); }), qPrintable(address));
            const QString text = evaluate(QStringLiteral("document.body ? document.body.innerText : ''")).toString();
            QVERIFY2(!text.contains(QStringLiteral("CMAKE_")), qPrintable(address));
        }
    }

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
        QVERIFY(touch(top.filePath(QStringLiteral("secret.txt"))));
        QVERIFY(QFile::link(top.path(), root + QStringLiteral("/escape")));
        QVERIFY(QFile::link(top.filePath(QStringLiteral("secret.txt")), root + QStringLiteral("/secret-link.txt")));

        QUrl url;
        url.setScheme(QStringLiteral("pack"));
        url.setPath(path);
        const QString file = PackageScheme::fileForUrl(root, url);
        QCOMPARE(!file.isEmpty(), served);
        if (served)
            QVERIFY(file.startsWith(QFileInfo(root).canonicalFilePath() + QLatin1Char('/')));
    }

    void mimeTypes_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("mime");
        QTest::newRow("page") << "d11314.dat" << QByteArray("text/html");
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
        QTest::addColumn<QString>("address");
        QTest::addColumn<QUrl>("url");
        const QString folder = corvane::programFolder();
        QTest::newRow("page file") << folder + "/d11314.dat" << QUrl(QStringLiteral("pack:/d11314.dat"));
        QTest::newRow("file outside folder") << "/tmp/x.html" << QUrl(QStringLiteral("file:///tmp/x.html"));
        QTest::newRow("web address") << "www.example.org/a" << QUrl(QStringLiteral("http://www.example.org/a"));
        QTest::newRow("about") << "about:blank" << QUrl(QStringLiteral("about:blank"));
    }
    void addressesHandedToEngine()
    {
        QFETCH(QString, address);
        QFETCH(QUrl, url);
        QCOMPARE(WebBrowserControl::addressFor(corvane::programFolder(), address), url);
    }
};

int main(int argc, char *argv[])
{
    PackageScheme::registerScheme();
    QApplication app(argc, argv);
    tst_WebBrowser test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_webbrowser.moc"
