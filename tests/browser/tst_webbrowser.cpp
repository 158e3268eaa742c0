#include "InfoTexts.h"
#include "LocalHttpServer.h"
#include "MainWindowLogic.h"
#include "PackagePages.h"
#include "PackageScheme.h"
#include "PageStoppedPanel.h"
#include "ProgramFolder.h"
#include "UrlRecorder.h"
#include "../generator/ModalHelper.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

#include <csignal>
#include "WebBrowserControl.h"

#include <QApplication>
#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QMenu>
#include <QPainter>
#include <QPdfDocument>
#include <QPrinter>
#include <QWebEngineHistory>
#include <QWebEnginePage>

using namespace MainWindowLogic;

class tst_WebBrowser : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> host;
    // Declared after the host it is built with, so it is also destroyed before it.
    std::unique_ptr<WebBrowserControl> browser;

    // Runs `start` and waits for the page load it causes; returns its result.
    bool load(const std::function<void()> &start)
    {
        // Has to be connected before start() runs; a spy made afterwards could miss the signal.
        QSignalSpy finished(browser->view(), &QWebEngineView::loadFinished);
        start();
        if (!finished.wait(20000))
            return false;
        // The first argument of loadFinished tells whether the load succeeded. If several loads
        // end while waiting, the latest one counts.
        return finished.last().at(0).toBool();
    }

    // Runs the script in the current page. The answer comes through a callback from the event
    // loop, which qWaitFor keeps turning until the answer is there.
    QVariant evaluate(const QString &script)
    {
        QVariant result;
        // A separate flag is needed because a script may rightly answer with undefined, and the
        // invalid QVariant that gives looks the same as no answer yet.
        bool done = false;
        browser->view()->page()->runJavaScript(script, [&](const QVariant &value) {
            result = value;
            done = true;
        });
        if (!QTest::qWaitFor([&] { return done; }, 10000))
            return QStringLiteral("<no answer>");
        return result;
    }

    // Every picture of the page has arrived (or failed).
    bool picturesSettled()
    {
        // Asks the page again and again until it agrees. `complete` is also true for a picture
        // that failed, so callers that need the picture itself must check naturalWidth too. A page
        // without pictures is settled at once, since every() is true for an empty list.
        return QTest::qWaitFor(
            [&] { return evaluate(QStringLiteral("Array.from(document.images).every(i => i.complete)")).toBool(); },
            10000);
    }

private slots:
    void init()
    {
        host = std::make_unique<QWidget>();
        host->resize(600, 450);
        // The control is built on the host, so the host has to be made first.
        browser = std::make_unique<WebBrowserControl>(corvane::programFolder(), host.get());
        browser->widget()->resize(573, 417);
        // Showing comes last, with the sizes already set; the tests that click need a visible
        // window with a laid-out page.
        host->show();
    }
    void cleanup()
    {
        // The reverse of the order in init(): the host must outlive the control that was built on
        // it.
        browser.reset();
        host.reset();
    }

    void mainPageRendersAsHtml()
    {
        // The inner QVERIFY returns from the lambda only. If Navigate refuses, that failure is
        // recorded, load() goes on to wait for a page, and the outer QVERIFY then ends the test.
        QVERIFY(load([&] { QVERIFY(browser->Navigate(corvane::programFile(mainPageFile))); }));
        QVERIFY(browser->LocationURL().endsWith(QStringLiteral("d11314.dat")));
        // "d11314.dat" has ten characters, so the last nine leave out the leading d.
        QCOMPARE(browser->LocationURL().right(9), QStringLiteral("11314.dat"));
        const QString text = evaluate(QStringLiteral("document.body.innerText")).toString();
        QVERIFY2(text.contains(QStringLiteral("Welcome to the Corvane eBook Package")), qPrintable(text.left(200)));
        // A page delivered as plain text would show its own tags in innerText, so a visible
        // "<html" means the wrong content type was used.
        QVERIFY2(!text.contains(QStringLiteral("<html")), "page shown as source text");
        // Relative pictures and the style sheet resolve through the same scheme.
        QCOMPARE(evaluate(QStringLiteral("Array.from(document.images).every(i => i.complete && i.naturalWidth > 0) "
                                         "&& document.images.length > 0"))
                     .toBool(),
                 true);
        // Counting rules shows that the sheet's content arrived and was parsed; a link element
        // alone would not prove that.
        QCOMPARE(evaluate(QStringLiteral("document.styleSheets.length > 0 && "
                                         "document.styleSheets[0].cssRules.length > 0"))
                     .toBool(),
                 true);
    }

    // The history becomes Main Page, eBook downloads, Reselling. Two steps back end at the Main
    // Page, a third is refused, and one step forward leads to eBook downloads again.
    void backAfterTwoNavigationsReturns()
    {
        // Not wrapped in load(): a refused step starts no page load, and waiting for one would
        // only run into the timeout.
        QVERIFY(!browser->GoBack()); // nothing to go back to yet
        QVERIFY(load([&] { browser->Navigate(corvane::programFile(mainPageFile)); }));
        QVERIFY(load([&] { browser->Navigate(corvane::programFile(ebookDownloadsFile)); }));
        QVERIFY(load([&] { browser->Navigate(corvane::programFile(resellingFile)); }));
        // Each step waits for its load, because LocationURL() is read right after it.
        QVERIFY(load([&] { QVERIFY(browser->GoBack()); }));
        QVERIFY(browser->LocationURL().endsWith(ebookDownloadsFile));
        QVERIFY(load([&] { QVERIFY(browser->GoBack()); }));
        QVERIFY(browser->LocationURL().endsWith(mainPageFile));
        QVERIFY(!browser->GoBack());
        // Going back keeps the later entries, so forward from the first page reaches the second,
        // not the last one visited.
        QVERIFY(load([&] { QVERIFY(browser->GoForward()); }));
        QVERIFY(browser->LocationURL().endsWith(ebookDownloadsFile));
    }

    // Our own page, naming the missing file and leading back to the Main Page.
    void missingPageNamesFileAndOffersMainPage()
    {
        // The load is expected to succeed although there is no such file: the scheme answers with
        // a page of its own instead of failing the request.
        QVERIFY(load([&] { browser->Navigate(corvane::programFile(QStringLiteral("d00000.dat"))); }));
        // The address remains that of the page asked for; the answer is not a redirect.
        QVERIFY(browser->LocationURL().endsWith(QStringLiteral("d00000.dat")));
        const QString text = evaluate(QStringLiteral("document.body.innerText")).toString();
        QVERIFY2(text.contains(QStringLiteral("Page not found")) && text.contains(QStringLiteral("d00000.dat")),
                 qPrintable(text));
        // querySelector() takes the first link in the document, so that one has to lead to the
        // Main Page.
        QVERIFY(load([&] { evaluate(QStringLiteral("document.querySelector('a').click()")); }));
        QVERIFY(browser->LocationURL().endsWith(mainPageFile));
        // An ordinary page must still open after a not-found page has been shown and left.
        QVERIFY(load([&] { browser->Navigate(corvane::programFile(softwareDownloadsFile)); }));
        QVERIFY(browser->LocationURL().endsWith(softwareDownloadsFile));
    }

    void missingPageNameIsShownAsText()
    {
        // The address decodes to "<b>bold</b>.dat". Were the name put into the page without
        // escaping, the page would contain one b element and its text would read "bold.dat".
        QVERIFY(load([&] { browser->view()->load(QUrl(QStringLiteral("pack:/%3Cb%3Ebold%3C%2Fb%3E.dat"))); }));
        QCOMPARE(evaluate(QStringLiteral("document.querySelectorAll('b').length")).toInt(), 0);
        QVERIFY(evaluate(QStringLiteral("document.body.innerText")).toString().contains(QStringLiteral("<b>bold</b>.dat")));
    }

    void pathOutsideProgramFolderIsRefused()
    {
        // An existing file two folders up, reached through the scheme.
        const QString outside = QDir(corvane::programFolder()).absoluteFilePath(QStringLiteral("../CMakeCache.txt"));
        // The target must exist. Otherwise "Page not found" would be the right answer even without
        // a refusal, and the test would prove nothing.
        QVERIFY(QFile::exists(outside));
        // Three spellings of one step upwards: plain dots, dots written as %2E, and the slash
        // written as %2F. They can be decoded at different stages on the way to a file name, so
        // one being refused says nothing about the others.
        for (const QString &address : {QStringLiteral("pack:/../CMakeCache.txt"),
                                       QStringLiteral("pack:/%2E%2E/CMakeCache.txt"),
                                       QStringLiteral("pack:/..%2FCMakeCache.txt")}) {
            // The result is left unchecked on purpose: what counts is the text that ends up on the
            // page, whether or not the load reports success.
            load([&] { browser->view()->load(QUrl(address)); });
            const QString text = evaluate(QStringLiteral("document.body ? document.body.innerText : ''")).toString();
            // CMAKE_ stands in the text of a CMake cache, so seeing it would mean the file was
            // served. An empty page would pass this check too, so the next one asks for the
            // refusal itself.
            QVERIFY2(!text.contains(QStringLiteral("CMAKE_")), qPrintable(address));
            QVERIFY2(text.contains(QStringLiteral("Page not found")), qPrintable(text));
        }
    }

    // A package page served with "/" as the program folder shows as HTML.
    void rootFolderServesPagesThroughScheme()
    {
        const QString page = corvane::programFile(mainPageFile);
        // A round trip without loading a page: the address is made from the file's path and then
        // turned back into a path. The folder "/" is a special case because it already ends in a
        // slash; a prefix made by adding another would be "//" and match no path.
        const QUrl url = WebBrowserControl::addressFor(QStringLiteral("/"), page);
        QCOMPARE(url.scheme(), QStringLiteral("pack"));
        // Compared with the canonical path, because symbolic links in the package's path would
        // otherwise make two spellings of one file look different.
        QCOMPARE(PackageScheme::fileForUrl(QStringLiteral("/"), url), QFileInfo(page).canonicalFilePath());
    }

    // The page's context menu offers only what works: no "Save page", no
    // "View page source", nothing that needs a second window.
    void contextMenuOffersOnlyWorkingActions()
    {
        QVERIFY(load([&] { browser->Navigate(corvane::programFile(mainPageFile)); }));
        // The engine draws and takes input in an inner widget, which the view names as its focus
        // proxy. Mouse events sent to the view itself would not reach the page.
        QWidget *target = browser->view()->focusProxy();
        QVERIFY(target);
        // Right-click on a link of the navigation row.
        const QVariantList box = evaluate(QStringLiteral("(() => { const r = document.querySelector('.nav a')"
                                                         ".getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()"))
                                     .toList();
        // Without a matching link the script throws and yields no list, so the test stops here
        // instead of reading past the end.
        QCOMPARE(box.size(), 2);
        // getBoundingClientRect() measures from the corner of the visible area, so in an unzoomed
        // page its numbers serve directly as widget positions.
        const QPoint at(box.at(0).toInt(), box.at(1).toInt());
        QTest::mouseMove(target, at);
        QTest::mousePress(target, Qt::RightButton, {}, at);
        QTest::mouseRelease(target, Qt::RightButton, {}, at);
        QMenu *menu = nullptr;
        // The menu appears some time after the click. The macro evaluates its expression anew on
        // each try, so the assignment inside it leaves the menu finally found in `menu`.
        QTRY_VERIFY_WITH_TIMEOUT((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) != nullptr, 10000);
        QStringList offered;
        for (QAction *item : menu->actions())
            if (!item->isSeparator())
                offered << item->text();
        // The labels are copied by now. The menu must not be used after this, since closing may
        // delete it.
        menu->close();
        QVERIFY2(!offered.isEmpty(), "empty menu");
        const QString listed = offered.join(QStringLiteral(" | "));
        QWebEnginePage *page = browser->view()->page();
        // The labels are taken from the page's own actions rather than written out here, so the
        // comparison does not depend on their wording or language.
        for (QWebEnginePage::WebAction broken : {QWebEnginePage::SavePage, QWebEnginePage::ViewSource,
                                                 QWebEnginePage::OpenLinkInNewWindow, QWebEnginePage::OpenLinkInNewTab,
                                                 QWebEnginePage::OpenLinkInNewBackgroundTab, QWebEnginePage::InspectElement})
            QVERIFY2(!offered.contains(page->action(broken)->text()), qPrintable(listed));
        // What a link's menu is for stays.
        QVERIFY2(offered.contains(page->action(QWebEnginePage::CopyLinkToClipboard)->text()), qPrintable(listed));
    }

    // "Page not found" looks like the package's other pages, from any depth
    // of address, and tells a folder from a missing page.
    void notFoundPageHasPackageHeader_data()
    {
        QTest::addColumn<QString>("address");
        // Tells which of two explanations the page must give: that the address is a folder, or
        // that the page is not there.
        QTest::addColumn<bool>("folder");
        QTest::newRow("missing page") << "pack:/d00000.dat" << false;
        // From this depth a relative "images/a.png" would resolve to
        // pack:/no/such/place/images/a.png, so the header and style sheet only appear if their
        // addresses are complete.
        QTest::newRow("missing page in missing folder") << "pack:/no/such/place/d00000.dat" << false;
        QTest::newRow("eBook folder") << "pack:/ebooks/" << true;
        QTest::newRow("eBook folder without slash") << "pack:/ebooks" << true;
        QTest::newRow("picture folder, deeper") << "pack:/images/../images/" << true;
        QTest::newRow("package folder") << "pack:/" << true;
        // No relative address resolves from these: the page's links are whole.
        QTest::newRow("address with a host") << "pack://x" << false;
        // The path is that of the Main Page, yet the answer must still be "Page not found": with a
        // host in front, the address does not name a package page.
        QTest::newRow("host and page") << "pack://x/d11314.dat" << false;
    }
    void notFoundPageHasPackageHeader()
    {
        QFETCH(QString, address);
        QFETCH(bool, folder);
        QVERIFY(load([&] { browser->view()->load(QUrl(address)); }));
        // The width of the header picture is read below, and it is 0 until the picture has
        // arrived.
        QVERIFY(picturesSettled());
        QCOMPARE(evaluate(QStringLiteral("document.title")).toString(), QStringLiteral("Page not found"));
        // The header picture and the package's style sheet, as on every page.
        QCOMPARE(evaluate(QStringLiteral("(() => { const i = document.querySelector('img.header');"
                                         " return !!i && i.naturalWidth === 540; })()"))
                     .toBool(),
                 true);
        // A computed colour is reported in rgb() form however the sheet writes it. Without the
        // sheet the row would have no background of its own.
        QCOMPARE(evaluate(QStringLiteral("getComputedStyle(document.querySelector('.nav')).backgroundColor")).toString(),
                 QStringLiteral("rgb(238, 243, 250)"));
        // Its navigation row leads to the four pages.
        QStringList expected;
        // The `href` property gives the resolved address, so the expected values are full pack:
        // addresses, in the order of PackagePages::pages.
        for (const PackagePages::Page &page : PackagePages::pages)
            expected << QStringLiteral("pack:/") + page.file;
        QCOMPARE(evaluate(QStringLiteral("Array.from(document.querySelectorAll('.nav a')).map(a => a.href)"))
                     .toStringList(),
                 expected);
        const QString text = evaluate(QStringLiteral("document.body.innerText")).toString();
        // Comparing with `folder` checks both ways: the sentence has to be there for a folder and
        // absent otherwise. The next line does the opposite, so exactly one explanation appears.
        QVERIFY2(text.contains(QStringLiteral("a folder is not a page")) == folder, qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("is not in the package's folder")) == !folder, qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Go to the Main Page")));
        QCOMPARE(evaluate(QStringLiteral("Array.from(document.querySelectorAll('a'))"
                                         ".find(a => a.textContent === 'Go to the Main Page').href")).toString(),
                 QStringLiteral("pack:/") + PackagePages::mainPageFile);
    }

    // A page file that is there but cannot be read is told so, with the reason.
    void unreadablePageSaysWhy()
    {
        // The process number keeps test runs at the same time from using one another's file.
        const QString name = QStringLiteral("unreadable-%1.dat").arg(QCoreApplication::applicationPid());
        QFile file(corvane::programFile(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<html><body>secret</body></html>");
        file.close();
        // Set up before the checks that can leave the function, so the file is removed after a
        // failure or a skip as well.
        const auto remove = qScopeGuard([&] { file.remove(); });
        QVERIFY(file.setPermissions({}));
        // Taking away the permissions does not stop every user from reading. Trying it out shows
        // whether the situation under test exists at all.
        QFile probe(file.fileName());
        if (probe.open(QIODevice::ReadOnly))
            QSKIP("this user reads files of mode 000 (root)");
        QVERIFY(load([&] { browser->Navigate(file.fileName()); }));
        const QString text = evaluate(QStringLiteral("document.body.innerText")).toString();
        QVERIFY2(text.contains(QStringLiteral("is in the package's folder but cannot be read")), qPrintable(text));
        // The first letter is left out so that both "Permission" and "permission" match.
        QVERIFY2(text.contains(QStringLiteral("ermission denied")), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("moved or deleted")));
    }

    // Links that ask for a new window, window.open() and addresses the engine
    // cannot show all go somewhere: outside addresses to the system's
    // browser, the package's pages into this view.
    void linksThatWantAnotherWindow_data()
    {
        QTest::addColumn<QString>("element"); // clicked on the test page; empty: `typed` goes to Navigate
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("opened");  // handed to the system; empty: none
        QTest::addColumn<QString>("shown");   // then shown in the view; empty: the page stays
        QTest::newRow("target=_blank, outside") << "out" << "" << "https://outside.example/page" << "";
        QTest::newRow("target=_blank, package page") << "pack" << "" << "" << "pack:/d73251.dat";
        QTest::newRow("window.open, outside") << "open" << "" << "https://outside.example/opened" << "";
        QTest::newRow("ftp link") << "ftp" << "" << "ftp://files.example/x.zip" << "";
        QTest::newRow("mailto link") << "mail" << "" << "mailto:help@outside.example" << "";
        QTest::newRow("typed ftp address") << "" << "ftp://files.example/y.zip" << "ftp://files.example/y.zip" << "";
    }
    void linksThatWantAnotherWindow()
    {
        QFETCH(QString, element);
        QFETCH(QString, typed);
        QFETCH(QString, opened);
        QFETCH(QString, shown);
        // Catches addresses of the four schemes that are handed to the system, so they can be
        // counted here.
        UrlRecorder recorder;
        recorder.install({QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ftp"), QStringLiteral("mailto")});
        QObject owner;
        // The test page comes from memory under a pack: address, so no extra file has to be put
        // into the package's folder.
        PackageScheme::setAnswer(QStringLiteral("/links-test"), &owner, [](QWebEngineUrlRequestJob *job) {
            // Owned by the job, because the data is read after this function has returned; a local
            // buffer would be gone by then.
            auto *page = new QBuffer(job);
            page->setData("<!doctype html><html><body style='margin:0'>"
                          "<p><a id=out target=_blank href='https://outside.example/page'>out</a></p>"
                          "<p><a id=pack target=_blank href='pack:/d73251.dat'>pack</a></p>"
                          "<p><button id=open onclick=\"window.open('https://outside.example/opened')\">open</button></p>"
                          "<p><a id=ftp href='ftp://files.example/x.zip'>ftp</a></p>"
                          "<p><a id=mail href='mailto:help@outside.example'>mail</a></p>"
                          "</body></html>");
            // Opened only after it is filled, as setData() has no effect on an open buffer.
            page->open(QIODevice::ReadOnly);
            job->reply("text/html", page);
        });
        QVERIFY(load([&] { browser->view()->load(QUrl(QStringLiteral("pack:/links-test"))); }));
        if (element.isEmpty()) {
            // Navigate reports success even though the engine has nothing to show for this
            // address, as it has been passed on.
            QVERIFY(browser->Navigate(typed));
        } else {
            // A real click, so the page acts on a user's gesture.
            const QVariantList box = evaluate(QStringLiteral("(() => { const r = document.getElementById('%1')"
                                                             ".getBoundingClientRect(); return [r.x + r.width / 2,"
                                                             " r.y + r.height / 2]; })()").arg(element)).toList();
            QCOMPARE(box.size(), 2);
            QWidget *target = browser->view()->focusProxy() ? browser->view()->focusProxy() : browser->view();
            const QPoint at(qRound(box.at(0).toDouble()), qRound(box.at(1).toDouble()));
            QTest::mouseMove(target, at);
            QTest::mouseClick(target, Qt::LeftButton, {}, at);
        }
        if (!opened.isEmpty()) {
            // The click is handled by the page in its own time, so the count is awaited rather
            // than read at once.
            QTRY_COMPARE_WITH_TIMEOUT(recorder.opened.size(), 1, 20000);
            QCOMPARE(recorder.opened.first(), QUrl(opened));
        }
        // Each row that expects the page to stay also expects an address to be handed over, so the
        // wait above has already let the click take effect before the location is compared.
        if (!shown.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(browser->LocationURL(), shown, 20000);
        else
            QCOMPARE(browser->LocationURL(), QStringLiteral("pack:/links-test"));
        // Counted again at the end, to catch a second hand-over, or any at all in the row that
        // stays inside the package.
        QCOMPARE(recorder.opened.size(), opened.isEmpty() ? 0 : 1);
    }

    // Outside pages are guests: they can neither load, frame nor trigger
    // anything of pack:. The package's own pages show its pictures and
    // frames, but read and search act only for a main-frame navigation.
    void outsidePagesReachNothingOfThePackage_data()
    {
        QTest::addColumn<bool>("outside");
        QTest::newRow("outside page") << true;
        QTest::newRow("package page") << false;
    }
    void outsidePagesReachNothingOfThePackage()
    {
        QFETCH(bool, outside);
        QObject owner;
        QStringList acted; // what reached the addresses that act
        for (const QString &path : {QStringLiteral("/read"), QStringLiteral("/search")})
            PackageScheme::setAnswer(path, &owner, [&acted](QWebEngineUrlRequestJob *job) {
                acted << job->requestUrl().toString();
                job->fail(QWebEngineUrlRequestJob::RequestAborted);
            });
        // A page of the package that tells the page framing it that it is there.
        const QString probeName = QStringLiteral("framed-%1.dat").arg(QCoreApplication::applicationPid());
        QFile probe(corvane::programFile(probeName));
        QVERIFY(probe.open(QIODevice::WriteOnly));
        probe.write("<!doctype html><html><body><script>parent.postMessage('framed', '*')</script></body></html>");
        probe.close();
        const auto removeProbe = qScopeGuard([&] { probe.remove(); });
        const QByteArray page = "<!doctype html><html><head><meta charset=utf-8></head><body>"
                                "<script>window.framed = false; window.frameLoaded = false;"
                                " addEventListener('message', e => { if (e.data === 'framed') window.framed = true; });"
                                " fetch('pack:/search?q=fetched').then(() => window.fetched = 'read', () => window.fetched = 'refused');</script>"
                                "<img id=read src='pack:/read?file=ebooks/a.pdf&page=7'>"
                                "<img id=search width=1 height=1 src='pack:/search?q=x'>"
                                "<img id=picture src='pack:/images/header.png'>"
                                "<iframe id=frame onload='window.frameLoaded = true' src='pack:/" + probeName.toLatin1() + "'></iframe>"
                                "<p><a id=readlink href='pack:/read?file=ebooks/b.pdf'>read</a></p>"
                                "</body></html>";
        LocalHttpServer server;
        QVERIFY(server.isListening());
        server.replies.insert(QStringLiteral("/guest"), {200, page, false, "text/html"});
        const QString hostName = QStringLiteral("host-%1.dat").arg(QCoreApplication::applicationPid());
        QFile hostPage(corvane::programFile(hostName));
        QVERIFY(hostPage.open(QIODevice::WriteOnly));
        hostPage.write(page);
        hostPage.close();
        const auto removeHost = qScopeGuard([&] { hostPage.remove(); });

        const QUrl address = outside ? QUrl(server.base().toString() + QStringLiteral("/guest"))
                                     : PackageScheme::urlForFile(corvane::programFolder(), hostPage.fileName());
        QVERIFY(load([&] { browser->view()->load(address); }));
        QVERIFY(picturesSettled());
        QTRY_VERIFY_WITH_TIMEOUT(evaluate(QStringLiteral("window.frameLoaded")).toBool(), 20000);
        if (!outside)
            QTRY_VERIFY_WITH_TIMEOUT(evaluate(QStringLiteral("window.framed")).toBool(), 20000);
        QCOMPARE(evaluate(QStringLiteral("window.framed")).toBool(), !outside);
        QCOMPARE(evaluate(QStringLiteral("document.getElementById('picture').naturalWidth > 0")).toBool(), !outside);
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(QStringLiteral("window.fetched")).toString(),
                                  QStringLiteral("refused"), 20000);
        QCOMPARE(acted, QStringList());

        // A click on a link to read a book: only a page of the package may
        // start that.
        const QVariantList box = evaluate(QStringLiteral("(() => { const r = document.getElementById('readlink')"
                                                         ".getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()"))
                                     .toList();
        QCOMPARE(box.size(), 2);
        QWidget *target = browser->view()->focusProxy() ? browser->view()->focusProxy() : browser->view();
        const QPoint at(qRound(box.at(0).toDouble()), qRound(box.at(1).toDouble()));
        QSignalSpy loaded(browser->view(), &QWebEngineView::loadFinished);
        QTest::mouseMove(target, at);
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        if (outside) {
            QVERIFY(loaded.wait(20000));
            QCOMPARE(acted, QStringList());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(acted, QStringList{QStringLiteral("pack:/read?file=ebooks/b.pdf")}, 20000);
        }
    }

    // window.open() without a click is refused, from an outside page as
    // from the package's own: no window, nothing handed to the system. The
    // click on the button afterwards opens one, and as windows are handed
    // on in the order asked for, any refused one would have come first.
    void popupsWithoutAClickAreRefused_data()
    {
        QTest::addColumn<bool>("outside");
        QTest::newRow("outside page") << true;
        QTest::newRow("package page") << false;
    }
    void popupsWithoutAClickAreRefused()
    {
        QFETCH(bool, outside);
        UrlRecorder recorder;
        recorder.install({QStringLiteral("http"), QStringLiteral("https")});
        const QByteArray page = "<!doctype html><html><body style='margin:0'>"
                                "<button id=click style='width:200px;height:50px'"
                                " onclick=\"window.open('https://popup.example/clicked')\">open</button>"
                                "<script>for (let i = 0; i < 200; i++) window.open('https://popup.example/' + i);</script>"
                                "</body></html>";
        LocalHttpServer server;
        server.replies.insert(QStringLiteral("/popups"), {200, page, false, "text/html"});
        QObject owner;
        PackageScheme::setAnswer(QStringLiteral("/popups-test"), &owner, [&page](QWebEngineUrlRequestJob *job) {
            auto *body = new QBuffer(job);
            body->setData(page);
            body->open(QIODevice::ReadOnly);
            job->reply("text/html", body);
        });
        QVERIFY(load([&] {
            browser->view()->load(outside ? QUrl(server.base().toString() + QStringLiteral("/popups"))
                                          : QUrl(QStringLiteral("pack:/popups-test")));
        }));
        QCOMPARE(evaluate(QStringLiteral("document.getElementById('click').offsetWidth")).toInt(), 200);
        QWidget *target = browser->view()->focusProxy() ? browser->view()->focusProxy() : browser->view();
        QTest::mouseMove(target, QPoint(20, 20));
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(20, 20));
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.opened.isEmpty(), 20000);
        QCOMPARE(recorder.opened, QList<QUrl>{QUrl(QStringLiteral("https://popup.example/clicked"))});
    }

    // alert() in a loop: from the second box on, the box offers to stop the
    // page's boxes, and once ticked the loop runs out without another box.
    void alertLoopCanBeStopped()
    {
        const QByteArray page = "<!doctype html><html><body><script>"
                                "for (let i = 0; i < 500; i++) alert('again ' + i); document.title = 'done';"
                                "</script></body></html>";
        LocalHttpServer server;
        server.replies.insert(QStringLiteral("/alerts"), {200, page, false, "text/html"});
        QStringList boxes; // what each box said, and whether it offered to stop
        ModalWatcher watcher(
            [&](QWidget *modal) {
                auto *box = qobject_cast<QDialog *>(modal);
                auto *prevent = modal->findChild<QCheckBox *>(QStringLiteral("chkPrevent"));
                auto *message = modal->findChild<QLabel *>(QStringLiteral("lblMessage"));
                boxes << (message ? message->text().section(QLatin1Char('\n'), -1) : QString())
                             + (prevent ? QStringLiteral(" [%1]").arg(prevent->text()) : QString());
                if (prevent)
                    prevent->setChecked(true);
                if (box)
                    box->accept();
                else
                    modal->close();
            },
            true);
        browser->view()->load(QUrl(server.base().toString() + QStringLiteral("/alerts")));
        QTRY_COMPARE_WITH_TIMEOUT(browser->view()->title(), QStringLiteral("done"), 30000);
        QCOMPARE(boxes, (QStringList{QStringLiteral("again 0"),
                                     QStringLiteral("again 1 [Prevent this page from creating more dialogs]")}));
    }

    // A page whose process ends (here: killed, as the system does when
    // memory runs out) says that it stopped, and Reload shows it again.
    void stoppedPageSaysSoAndReloads()
    {
        QVERIFY(load([&] { QVERIFY(browser->Navigate(corvane::programFile(mainPageFile))); }));
        auto *panel = browser->view()->findChild<PageStoppedPanel *>();
        QVERIFY(panel);
        QVERIFY(!panel->isVisible());
        const qint64 pid = browser->view()->page()->renderProcessPid();
        QVERIFY(pid > 0);
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), 20000);
        QVERIFY2(panel->lblStopped->text().startsWith(QStringLiteral("The page stopped: its process was ended")),
                 qPrintable(panel->lblStopped->text()));
        QCOMPARE(panel->geometry(), browser->view()->rect());
        QVERIFY(load([&] { QTest::mouseClick(panel->cmdReload, Qt::LeftButton); }));
        QVERIFY(!panel->isVisible());
        QVERIFY(evaluate(QStringLiteral("document.body.innerText")).toString().contains(QStringLiteral("Welcome")));
    }

    // Printing starts from margins a printer can print: 10 mm at least, and
    // never less than the printer's own minimum.
    void printMarginsAreSafe()
    {
        const auto printer = WebBrowserControl::makePrinter();
        const QPageLayout layout = printer->pageLayout();
        const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
        QPageLayout inMillimetres = layout;
        // minimumMargins() answers in the layout's own units and takes no unit argument, unlike
        // margins(), so a copy is switched to millimetres to make the two comparable.
        inMillimetres.setUnits(QPageLayout::Millimeter);
        const QMarginsF minimum = inMillimetres.minimumMargins();
        for (const auto &[side, least] : {std::pair{margins.left(), minimum.left()}, std::pair{margins.top(), minimum.top()},
                                          std::pair{margins.right(), minimum.right()},
                                          std::pair{margins.bottom(), minimum.bottom()}}) {
            // The hundredth of a millimetre allows for rounding when margins are converted between
            // units.
            QVERIFY2(side >= WebBrowserControl::printMarginMillimetres - 0.01, qPrintable(QString::number(side)));
            QVERIFY(side >= least - 0.01);
        }
    }

    // A name holding a right-to-left override (U+202E) is shown isolated: the
    // rest of the sentence still reads left to right.
    void notFoundNameCannotTurnTheSentence()
    {
        // %E2%80%AE is the override character in UTF-8, placed between "report" and "txt.dat".
        QVERIFY(load([&] { browser->view()->load(QUrl(QStringLiteral("pack:/report%E2%80%AEtxt.dat"))); }));
        // For a paragraph: do the letters of each word after the name go
        // from left to right?
        const QString readsLeftToRight = QStringLiteral(
            "const readsLeftToRight = p => {"
            "  const after = p.querySelector('code').nextSibling;"
            "  const text = after.textContent;"
            "  const box = i => { const r = document.createRange(); r.setStart(after, i); r.setEnd(after, i + 1);"
            "                     return r.getBoundingClientRect(); };"
            "  return ['not', 'package', 'folder'].every(word => {"
            "    const at = text.indexOf(word);"
            "    return at >= 0 && box(at).left < box(at + word.length - 1).left; });"
            "};");
        const QString paragraph = QStringLiteral("Array.from(document.querySelectorAll('p')).find(p => p.querySelector('code'))");
        // Compares the left edges of the first and last letter of each word as drawn: in "not" the
        // n must lie left of the t. The order of characters in the text would not show this,
        // because the override changes only how they are displayed.
        QCOMPARE(evaluate(readsLeftToRight + QStringLiteral("readsLeftToRight(%1)").arg(paragraph)).toBool(), true);
        // The name must still contain the override: the sentence has to read correctly with the
        // character present, not because it was dropped.
        QVERIFY(evaluate(paragraph + QStringLiteral(".textContent")).toString().contains(QChar(0x202E)));
        // The same paragraph without the isolation turns round: the check sees it.
        QCOMPARE(evaluate(readsLeftToRight + QStringLiteral("(() => { const p = %1.cloneNode(true);"
                                                            " const bdi = p.querySelector('bdi');"
                                                            " bdi.replaceWith(bdi.textContent);"
                                                            " document.body.appendChild(p);"
                                                            " return readsLeftToRight(p); })()")
                                                .arg(paragraph))
                     .toBool(),
                 false);
    }

    // The terms of use allow giving the package away as a bonus with a
    // product of one's own, and set a minimum price: the pages say the same.
    void pagesAgreeWithTheTerms_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("Main Page") << PackagePages::mainPageFile;
        QTest::newRow("Reselling") << PackagePages::resellingFile;
    }
    void pagesAgreeWithTheTerms()
    {
        QFETCH(QString, page);
        // Line breaks and runs of spaces become single spaces, so a phrase is found even where the
        // text wraps.
        const QString terms = InfoTexts::agreement().simplified();
        // The terms themselves are checked first. If their wording changes, the test fails here
        // instead of holding the pages to a rule that no longer stands.
        QVERIFY(terms.contains(QStringLiteral("d) give the Package away as a bonus with a product of your own")));
        QVERIFY(terms.contains(QStringLiteral("less than the minimum price")));

        QVERIFY(load([&] { QVERIFY(browser->Navigate(corvane::programFile(page))); }));
        // Sentences and cells, each with whether it forbids or allows.
        const QVariantList statements = evaluate(QStringLiteral(
            "(() => { const out = [];"
            "  document.querySelectorAll('table.plain tr').forEach(r => {"
            "    if (r.cells.length === 2 && r.cells[0].tagName === 'TD') {"
            "      out.push(['may', r.cells[0].innerText]); out.push(['may not', r.cells[1].innerText]); } });"
            "  document.querySelectorAll('p, li').forEach(p => p.innerText.split(/(?<=\\.)\\s+/).forEach(s =>"
            "    out.push([/\\bnot\\b/.test(s) ? 'may not' : 'may', s])));"
            "  return out; })()")).toList();
        // Each entry is a pair of verdict and text. In a two-column table the first cell counts as
        // "may", the second as "may not"; elsewhere the word "not" decides, sentence by sentence.
        // "You may sell it. You may not change it." thus gives one "may" and one "may not".
        QVERIFY(!statements.isEmpty());
        int bonus = 0;
        int price = 0;
        for (const QVariant &each : statements) {
            const QStringList statement = each.toStringList();
            const QString text = statement.value(1).simplified();
            if (text.contains(QStringLiteral("bonus"))) {
                ++bonus;
                // A bonus mentioned in the forbidding column, or in a sentence with "not",
                // contradicts the terms.
                QVERIFY2(statement.value(0) == QLatin1String("may"), qPrintable(text));
                QVERIFY2(text.contains(QStringLiteral("product of your own")), qPrintable(text));
            }
            if (text.contains(QStringLiteral("price of your choice")) || text.contains(QStringLiteral("any price"))) {
                ++price;
                QVERIFY2(text.contains(QStringLiteral("minimum price")), qPrintable(text));
            }
        }
        // Without these counts a page that no longer mentions the bonus or the price would pass,
        // as the loop would have nothing to compare.
        QVERIFY(bonus >= 1);
        QVERIFY(price >= 1);
    }

    // Printed on A4, each page uses the printable width, not the 540 pixels
    // of the screen column.
    void printFillsPrintableWidth_data()
    {
        QTest::addColumn<QString>("page");
        for (const PackagePages::Page &page : PackagePages::pages)
            QTest::newRow(qPrintable(page.name)) << page.file;
    }
    void printFillsPrintableWidth()
    {
        QFETCH(QString, page);
        QVERIFY(load([&] { QVERIFY(browser->Navigate(corvane::programFile(page))); }));
        QVERIFY(picturesSettled());
        QTemporaryDir folder;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(folder.filePath(QStringLiteral("page.pdf")));
        // Fixed paper and margins, so that the place where ink must begin and end can be
        // calculated below.
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                          QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
        // Connected before printing starts, since the PDF is finished asynchronously and its file
        // cannot be read before this signal.
        QSignalSpy printed(browser->view()->page(), &QWebEnginePage::pdfPrintingFinished);
        QVERIFY(browser->printTo(&printer));
        QVERIFY(printed.wait(20000));
        // The signal carries the file path first and the success flag second.
        QCOMPARE(printed.first().at(1).toBool(), true);

        QPdfDocument pdf;
        QCOMPARE(pdf.load(printer.outputFileName()), QPdfDocument::Error::None);
        QVERIFY(pdf.pageCount() >= 1);
        // PDF sizes are in points of 1/72 inch. A4 is about 595 by 842 points, so the picture is
        // about 1190 by 1684 pixels.
        constexpr qreal scale = 2; // pixels per point
        const QSizeF points = pdf.pagePointSize(0);
        const QImage rendered = pdf.render(0, (points * scale).toSize());
        QVERIFY(!rendered.isNull());
        // On white paper: what the renderer leaves transparent is no ink.
        QImage image(rendered.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        // The temporary painter ends with this statement, so the drawing is complete before the
        // pixels are read.
        QPainter(&image).drawImage(0, 0, rendered);
        // Where ink lies, left and right, across the whole first page.
        int left = image.width(), right = -1;
        for (int y = 0; y < image.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // One channel below 240 is enough to count as ink, so faint smudges near white are
                // ignored while a pale tint such as rgb(238, 243, 250) counts through its red. On
                // a blank page `left` stays at the image width and `right` at -1, which fails the
                // check below.
                if (qRed(line[x]) < 240 || qGreen(line[x]) < 240 || qBlue(line[x]) < 240) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        // 15 mm are about 42.5 points, or 85 pixels at this scale, which leaves a printable width
        // of about 1020 pixels, from 85 to 1105.
        const qreal margin = 15 * 72 / 25.4 * scale;
        const qreal printableLeft = margin, printableRight = points.width() * scale - margin;
        // Two percent is about 20 pixels on either side. A column of 540 CSS pixels is 405 points,
        // or 810 pixels here, and falls far short of that.
        const qreal slack = (printableRight - printableLeft) * 0.02;
        QVERIFY2(left <= printableLeft + slack && right >= printableRight - slack,
                 qPrintable(QStringLiteral("ink from %1 to %2 px, printable %3 to %4 px")
                                .arg(left).arg(right).arg(printableLeft).arg(printableRight)));
    }
};

int main(int argc, char *argv[])
{
    // Qt WebEngine accepts custom schemes only before the application object is created, which is
    // why main() is written out instead of using QTEST_MAIN.
    PackageScheme::registerScheme();
    QApplication app(argc, argv);
    tst_WebBrowser test;
    // The number of failed tests becomes the exit code, so 0 means that none failed.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_webbrowser.moc"
