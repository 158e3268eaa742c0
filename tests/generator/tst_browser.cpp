// A generated page as a buyer's browser sees it: the page is written into a
// copy of the built demo site and loaded in the web engine, and the DOM is read
// back through script.
#include "page/SalesPage.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

// Test data columns keep their values by meta-type, so the enum is made known to Qt before
// addColumn and QFETCH name it. The macro stands at global scope, outside the enum's own
// namespace.
Q_DECLARE_METATYPE(pagewright::OrderKind)

using pagewright::OrderKind;

// QtTest runs the private slots in the order declared here and feeds pageInTheEngine from the slot
// of the same name with "_data" added. Both tests build a temporary site of their own, so neither
// depends on what the other wrote.
class TestBrowser : public QObject
{
    Q_OBJECT

private slots:
    void pageInTheEngine_data();
    void pageInTheEngine();
    void contentsPage();
};

// Copies a folder tree depth first and stops at the first failure, leaving what was copied so far.
// QFile::copy does not overwrite, so a file already at the target counts as a failure; a folder
// already there does not, because mkpath accepts it.
static bool copyFolder(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    // Without NoDotAndDotDot the recursion would walk into "." and "..". Hidden files are not
    // listed and so not copied.
    for (const QFileInfo &entry : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir() ? !copyFolder(entry.filePath(), target) : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

// Loads a page of the site and returns what kScript (an expression giving a
// JSON string) reports about it.
static QJsonObject loadAndRead(QWebEngineView &view, const QString &path, const char *script)
{
    QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
    view.load(QUrl::fromLocalFile(path));
    if (!loaded.wait(60000) || !loaded.first().first().toBool())
        return {};
    // Pictures below the first screen load lazily: all of them at once.
    view.page()->runJavaScript(QStringLiteral("for (const i of document.images) i.loading = 'eager';"));
    const bool loadedAll = QTest::qWaitFor(
        [&] {
            bool complete = false, answered = false;
            view.page()->runJavaScript(QStringLiteral("[...document.images].every(i => i.complete)"),
                                       [&](const QVariant &value) { complete = value.toBool(), answered = true; });
            QTest::qWaitFor([&] { return answered; }, 5000);
            return complete;
        },
        60000);
    if (!loadedAll)
        return {};
    QJsonObject result;
    bool done = false;
    view.page()->runJavaScript(QString::fromLatin1(script), [&](const QVariant &value) {
        result = QJsonDocument::fromJson(value.toString().toUtf8()).object();
        done = true;
    });
    QTest::qWaitFor([&] { return done; }, 30000);
    return result;
}

// Local link targets that do not exist beside the page.
static QStringList deadLinks(const QString &site, const QJsonArray &links)
{
    QStringList dead;
    for (const QJsonValue &link : links) {
        const QUrl url(link.toString().trimmed()); // as browsers read href
        // A link with a scheme, such as https: or mailto:, is not relative and is passed over.
        // "#top" has an empty path and points into the page itself. "images/check-big.jpg" is
        // looked up below the site folder; a query or fragment is left out of the lookup by
        // path().
        if (url.isRelative() && !url.path().isEmpty() && !QFileInfo::exists(site + QLatin1Char('/') + url.path()))
            dead << link.toString();
    }
    return dead;
}

// The order inside the script matters: links are gathered first, then the page is scrolled to 900
// and the pop-up links are clicked, and only in the final object are scrollY and location read, so
// they show what the clicks did. The result is a string because loadAndRead parses JSON.
// getAttribute returns the value with its character references decoded but the address not
// resolved, which lets the test compare it with the text it put in.
static const char *kReadBack = R"JS(
(function () {
  var img = document.querySelector('img[src="images/order2.jpg"]');
  var mail = document.querySelector('a[href^="mailto:"]');
  var code = document.getElementById('paybutton');
  var styles = 0;
  for (var s of document.styleSheets)
    for (var r of s.cssRules)
      if (r.selectorText && /^\.style\d+$/.test(r.selectorText)) styles++;
  var broken = [];
  for (var i of document.images)
    if (!(i.complete && i.naturalWidth > 0)) broken.push(i.getAttribute('src'));
  var links = [];
  for (var a of document.querySelectorAll('a[href]')) links.push(a.getAttribute('href'));
  // Links a keyboard reaches with nothing to name them (text or a picture's alt).
  var nameless = [];
  for (var a of document.querySelectorAll('a[href]'))
    if (!a.textContent.trim() && ![...a.querySelectorAll('img[alt]')].some(i => i.alt.trim()))
      nameless.push(a.getAttribute('href'));
  // The pop-up links open their picture without moving the page.
  window.scrollTo(0, 900);
  var popups = document.querySelectorAll('a[onclick*="MM_openBrWindow"]');
  var popupTargets = [];
  for (var p of popups) { p.click(); popupTargets.push(p.getAttribute('href')); }
  return JSON.stringify({
    links: links,
    nameless: nameless.join(' '),
    inputs: document.querySelectorAll('input:not(form input)').length,
    popups: popupTargets,
    scrollY: window.scrollY,
    href: location.href,
    orderHref: img && img.parentElement.tagName === 'A' ? img.parentElement.getAttribute('href') : null,
    codeHref: code ? code.getAttribute('href') : null,
    codeText: code ? code.textContent : null,
    mailHref: mail ? mail.getAttribute('href') : null,
    mailText: mail ? mail.textContent : null,
    scripted: document.body.getAttribute('data-scripted'),
    mailLinks: document.querySelectorAll('a[href^="mailto:"]').length,
    title: document.title,
    charset: document.characterSet,
    styles: styles,
    images: document.images.length,
    broken: broken.join(' ')
  });
})()
)JS";

void TestBrowser::pageInTheEngine_data()
{
    QTest::addColumn<OrderKind>("kind");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("email");

    // The quote, ampersand and angle brackets would end or alter an attribute if they were written
    // unescaped. Reading the same text back from the DOM shows that the escaping and the encoding
    // both held.
    QTest::newRow("single URL with quote, ampersand, brackets, non-Latin")
        << OrderKind::SingleUrl
        << QStringLiteral("https://shop.example/buy?a=1&b=\"2\"&c=<x>&d=\u00e9\u20ac\u0416")
        << QStringLiteral("\"Sales\" & <info>@caf\u00e9-\u0416.example");
    // Order code goes in as markup, so its "&amp;" must arrive as "&" in the DOM and its script
    // must run. U+1F600 lies beyond the 16-bit range and takes four bytes in UTF-8.
    QTest::newRow("html code")
        << OrderKind::HtmlCode
        << QStringLiteral("<a id=\"paybutton\" href=\"https://pay.example/?cmd=buy&amp;id=7\">Buy \u0416 now</a>\n"
                          "<script>document.body.setAttribute('data-scripted', "
                          "'\u041a\u0443\u043f\u0438\u0442\u044c \u20ac \U0001F600');</script>")
        << QStringLiteral("sales@example.com");
}

void TestBrowser::pageInTheEngine()
{
    QFETCH(OrderKind, kind);
    QFETCH(QString, order);
    QFETCH(QString, email);

    QTemporaryDir site;
    QVERIFY(copyFolder(QStringLiteral(PAGEWRIGHT_DEMO_SITE), site.path()));
    const QString path = pagewright::pagePath(site.path(), QStringLiteral("index"));
    QCOMPARE(pagewright::writePage(path, pagewright::assemblePage(kind, order, email)), QString());

    QWebEngineView view;
    view.resize(800, 600);
    view.show();
    const QJsonObject dom = loadAndRead(view, path, kReadBack);
    QVERIFY(!dom.isEmpty());

    // No line break inside the link targets.
    if (kind == OrderKind::SingleUrl) {
        QCOMPARE(dom.value("orderHref").toString(), order);
    } else {
        QVERIFY(dom.value("orderHref").isNull()); // no order picture in a code page
        QCOMPARE(dom.value("codeHref").toString(), QStringLiteral("https://pay.example/?cmd=buy&id=7"));
        QCOMPARE(dom.value("codeText").toString(), QStringLiteral("Buy \u0416 now"));
    }
    QCOMPARE(dom.value("mailLinks").toInt(), 1);
    QCOMPARE(dom.value("nameless").toString(), QString());
    QCOMPARE(dom.value("inputs").toInt(), 0); // no control outside a form

    QCOMPARE(dom.value("mailHref").toString(), QStringLiteral("mailto:") + email);
    QCOMPARE(dom.value("mailText").toString(), email);
    QCOMPARE(dom.value("title").toString(),
             QStringLiteral("Corvane eBook Package - Quality eBooks and Software with Master Resell Rights"));
    QCOMPARE(dom.value("charset").toString(), QStringLiteral("UTF-8"));
    QCOMPARE(dom.value("styles").toInt(), 10);
    // The order picture stands twice in a link page, not in a code page.
    QCOMPARE(dom.value("images").toInt(), kind == OrderKind::SingleUrl ? 22 : 20);
    QCOMPARE(dom.value("broken").toString(), QString());

    // Every local link leads to a page or picture of the demo site.
    QVERIFY(dom.value("links").toArray().contains(QStringLiteral("contents.html")));
    QCOMPARE(deadLinks(site.path(), dom.value("links").toArray()), QStringList());
    // Clicked, they neither jump to the top nor leave the page.
    QCOMPARE(dom.value("scrollY").toInt(), 900);
    QCOMPARE(QUrl(dom.value("href").toString()), QUrl::fromLocalFile(path));
    // Without script, each opens its picture.
    const QJsonArray popups = dom.value("popups").toArray();
    QCOMPARE(popups, (QJsonArray{QStringLiteral("images/check-big.jpg"), QStringLiteral("images/receipt-big.gif"),
                                 QStringLiteral("images/ZEL-large.gif")}));
    if (kind == OrderKind::HtmlCode)
        QCOMPARE(dom.value("scripted").toString(), QStringLiteral("\u041a\u0443\u043f\u0438\u0442\u044c \u20ac \U0001F600"));
}

static const char *kContents = R"JS(
(function () {
  var links = [];
  for (var a of document.querySelectorAll('a[href]')) links.push(a.getAttribute('href'));
  var broken = [];
  for (var i of document.images)
    if (!(i.complete && i.naturalWidth > 0)) broken.push(i.getAttribute('src'));
  return JSON.stringify({ links: links, broken: broken.join(' '), rows: document.querySelectorAll('td.title').length });
})()
)JS";

// The list of products the sales page links to is part of the demo site.
// Opened without the page's name, its way back is the site's folder (the
// way back to a named page is followed in Chromium's test).
void TestBrowser::contentsPage()
{
    QTemporaryDir site;
    QVERIFY(copyFolder(QStringLiteral(PAGEWRIGHT_DEMO_SITE), site.path()));
    QCOMPARE(pagewright::writePage(pagewright::pagePath(site.path(), QStringLiteral("index")),
                                   pagewright::assemblePage(OrderKind::SingleUrl, QStringLiteral("https://a.example/"),
                                                            QStringLiteral("a@b.example"))),
             QString());
    QWebEngineView view;
    view.resize(800, 600);
    view.show();
    const QJsonObject dom = loadAndRead(view, site.filePath(QStringLiteral("contents.html")), kContents);
    QVERIFY(!dom.isEmpty());
    QCOMPARE(dom.value("broken").toString(), QString());
    QVERIFY(dom.value("rows").toInt() >= 6);
    QVERIFY(dom.value("links").toArray().contains(QStringLiteral("./")));
    QCOMPARE(deadLinks(site.path(), dom.value("links").toArray()), QStringList());
}

// The application is built by hand because the shared OpenGL contexts that the web engine uses
// must be asked for before the application object exists. qExec returns the number of failed
// tests, which becomes the exit code.
int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestBrowser test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_browser.moc"
