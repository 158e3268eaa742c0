// A generated page as a buyer's browser sees it: the page is written beside a
// copy of the demo pictures and loaded in the web engine, and the DOM is read
// back through script.
#include "SalesPage.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

Q_DECLARE_METATYPE(pagewright::OrderKind)

using pagewright::OrderKind;

class TestBrowser : public QObject
{
    Q_OBJECT

private slots:
    void pageInTheEngine_data();
    void pageInTheEngine();
};

static bool copyFolder(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    for (const QString &name : QDir(from).entryList(QDir::Files))
        if (!QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name))
            return false;
    return true;
}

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
  return JSON.stringify({
    orderHref: img && img.parentElement.tagName === 'A' ? img.parentElement.getAttribute('href') : null,
    codeHref: code ? code.getAttribute('href') : null,
    codeText: code ? code.textContent : null,
    mailHref: mail ? mail.getAttribute('href') : null,
    mailText: mail ? mail.textContent : null,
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

    QTest::newRow("single URL with quote, ampersand, brackets, non-Latin")
        << OrderKind::SingleUrl
        << QStringLiteral("https://shop.example/buy?a=1&b=\"2\"&c=<x>&d=\u00e9\u20ac\u0416")
        << QStringLiteral("\"Sales\" & <info>@caf\u00e9-\u0416.example");
    QTest::newRow("html code")
        << OrderKind::HtmlCode
        << QStringLiteral("<a id=\"paybutton\" href=\"https://pay.example/?cmd=buy&amp;id=7\">Buy \u0416 now</a>")
        << QStringLiteral("sales@example.com");
}

void TestBrowser::pageInTheEngine()
{
    QFETCH(OrderKind, kind);
    QFETCH(QString, order);
    QFETCH(QString, email);

    QTemporaryDir site;
    QVERIFY(copyFolder(QStringLiteral(PAGEWRIGHT_DEMO_IMAGES), site.filePath(QStringLiteral("images"))));
    const QString path = pagewright::pagePath(site.path(), QStringLiteral("index"));
    QCOMPARE(pagewright::writePage(path, pagewright::assemblePage(kind, order, email)), QString());

    QWebEngineView view;
    view.resize(800, 600);
    view.show();
    QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
    view.load(QUrl::fromLocalFile(path));
    QVERIFY(loaded.wait(60000));
    QCOMPARE(loaded.first().first().toBool(), true);

    QJsonObject dom;
    bool done = false;
    view.page()->runJavaScript(QString::fromLatin1(kReadBack), [&](const QVariant &result) {
        dom = QJsonDocument::fromJson(result.toString().toUtf8()).object();
        done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, 30000);

    // The parser turns the CR LF before the link targets into one LF.
    if (kind == OrderKind::SingleUrl) {
        QCOMPARE(dom.value("orderHref").toString(), QLatin1Char('\n') + order);
    } else {
        QVERIFY(dom.value("orderHref").isNull()); // no order picture in a code page
        QCOMPARE(dom.value("codeHref").toString(), QStringLiteral("https://pay.example/?cmd=buy&id=7"));
        QCOMPARE(dom.value("codeText").toString(), QStringLiteral("Buy \u0416 now"));
    }
    QCOMPARE(dom.value("mailLinks").toInt(), 1);
    QCOMPARE(dom.value("mailHref").toString(), QStringLiteral("mailto:\n") + email);
    QCOMPARE(dom.value("mailText").toString(), email);
    QCOMPARE(dom.value("title").toString(),
             QStringLiteral("Corvane eBook Package - Quality eBooks and Software with Master Resell Rights"));
    QCOMPARE(dom.value("charset").toString(), QStringLiteral("windows-1252"));
    QCOMPARE(dom.value("styles").toInt(), 56);
    QVERIFY(dom.value("images").toInt() >= 15);
    QCOMPARE(dom.value("broken").toString(), QString());
}

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestBrowser test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_browser.moc"
