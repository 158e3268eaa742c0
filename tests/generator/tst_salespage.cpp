// The page logic without windows: fragments, escaping, the 8-bit encoding,
// the path, page names and the atomic write.
#include "ProductAddresses.h"
#include "SalesPage.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace pagewright;

Q_DECLARE_METATYPE(pagewright::OrderKind)

class TestSalesPage : public QObject
{
    Q_OBJECT

private slots:
    void fragmentsOfBothWindows();
    void styleSheet();
    void escaping_data();
    void escaping();
    void assembledValues_data();
    void assembledValues();
    void orderCodeLineEnds();
    void pagePath_data();
    void pagePath();
    void pageNames_data();
    void pageNames();
    void writeReplacesAtomically();
    void writeIntoMissingFolder();
};

static QList<QByteArray> lines(const QByteArray &text)
{
    return text.split('\n');
}

void TestSalesPage::fragmentsOfBothWindows()
{
    const Fragments sl = fragments(OrderKind::SingleUrl);
    const Fragments ml = fragments(OrderKind::HtmlCode);

    QCOMPARE(sl.text1, ml.text1);
    QCOMPARE(sl.text6, QByteArray("\">"));
    QCOMPARE(ml.text6, sl.text6);
    QCOMPARE(sl.text7, ml.text7);

    // Plain ASCII, every line ended by CR LF.
    for (const QByteArray &f : {sl.text1, sl.text2, sl.text5, sl.text7, ml.text2, ml.text5}) {
        QVERIFY(!f.isEmpty());
        QVERIFY(f.endsWith("\r\n"));
        for (int i = 0; i < f.size(); ++i) {
            QVERIFY2(uchar(f[i]) < 0x80, "fragment holds a non-ASCII byte");
            if (f[i] == '\n')
                QVERIFY2(i > 0 && f[i - 1] == '\r', "bare LF in a fragment");
            if (f[i] == '\r')
                QVERIFY2(i + 1 < f.size() && f[i + 1] == '\n', "bare CR in a fragment");
        }
    }

    // Text2 differs only in its last line, Text5 only in its first.
    QList<QByteArray> sl2 = lines(sl.text2), ml2 = lines(ml.text2);
    QCOMPARE(sl2.size(), ml2.size());
    QCOMPARE(sl2.mid(0, sl2.size() - 2), ml2.mid(0, ml2.size() - 2));
    QCOMPARE(sl2[sl2.size() - 2], QByteArray("<td width=\"282\"><div align=\"center\" class=\"style66\"><a href=\"\r"));
    QCOMPARE(ml2[ml2.size() - 2], QByteArray("<td width=\"282\"><div align=\"center\" class=\"style66\"><br>\r"));

    QList<QByteArray> sl5 = lines(sl.text5), ml5 = lines(ml.text5);
    QCOMPARE(sl5.mid(1), ml5.mid(1));
    QCOMPARE(sl5.first(),
             QByteArray("\"><img src=\"images/order2.jpg\" width=\"248\" height=\"55\" border=\"0\"></a></div></td>\r"));
    QCOMPARE(ml5.first(), QByteArray("</div></td>\r"));
    QVERIFY(sl.text5.endsWith(
        "<p><span class=\"style58\">If you have any questions, you can contact us at <a href=\"mailto:\r\n"));
    QVERIFY(sl.text7.startsWith("</a></span><br>\r\n"));
    QVERIFY(sl.text7.endsWith("</body>\r\n</html>\r\n"));

    // Head: the two comment lines, the declared 8-bit character set, the title.
    const QList<QByteArray> head = lines(sl.text1);
    QCOMPARE(head[0], QByteArray("<!-- Page created with Corvane eBook Package Pagewright -->\r"));
    QVERIFY(head[1].startsWith("<!-- More information available at " + corvane::addresses::vendorSite.toLatin1()));
    QVERIFY(sl.text1.contains("charset=windows-1252"));
    QVERIFY(sl.text1.contains("<title>Corvane eBook Package - Quality eBooks and Software with Master Resell "
                              "Rights</title>"));
    QVERIFY(sl.text2.contains("href=\"" + corvane::addresses::vendorOrderPage.toLatin1() + "\"></a>"));
    QVERIFY(sl.text7.contains("href=\"" + corvane::addresses::vendorSite.toLatin1() + "\""));
}

void TestSalesPage::styleSheet()
{
    const QByteArray head = fragments(OrderKind::SingleUrl).text1;
    const QRegularExpression rule(QStringLiteral("^\\.style(\\d+) \\{"), QRegularExpression::MultilineOption);
    QList<int> numbers;
    for (auto it = rule.globalMatch(QString::fromLatin1(head)); it.hasNext();)
        numbers << it.next().captured(1).toInt();
    QCOMPARE(numbers.size(), 56);
    QCOMPARE(numbers.first(), 8);
    QCOMPARE(numbers.last(), 227);
    QVERIFY(std::is_sorted(numbers.begin(), numbers.end()));
    QVERIFY(std::adjacent_find(numbers.begin(), numbers.end()) == numbers.end());
    QVERIFY(numbers.contains(58) && numbers.contains(66)); // the classes the junctions use
}

void TestSalesPage::escaping_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("plain address") << "https://shop.example/buy?id=7" << QByteArray("https://shop.example/buy?id=7");
    QTest::newRow("double quote") << "a\"b" << QByteArray("a&quot;b");
    QTest::newRow("single quote stays") << "o'neil@example.com" << QByteArray("o'neil@example.com");
    QTest::newRow("ampersand") << "?a=1&b=2" << QByteArray("?a=1&amp;b=2");
    QTest::newRow("already a reference") << "&amp;" << QByteArray("&amp;amp;");
    QTest::newRow("angle brackets") << "<script>" << QByteArray("&lt;script&gt;");
    QTest::newRow("Latin-1 letter") << QStringLiteral("caf\u00e9") << QByteArray("caf\xe9");
    QTest::newRow("euro sign in windows-1252") << QStringLiteral("\u20ac5") << QByteArray("\x80" "5");
    QTest::newRow("Cyrillic") << QStringLiteral("\u0416") << QByteArray("&#1046;");
    QTest::newRow("beyond the BMP") << QStringLiteral("\U0001F600") << QByteArray("&#128512;");
    QTest::newRow("undefined in windows-1252") << QStringLiteral("\u0081") << QByteArray("&#129;");
}

void TestSalesPage::escaping()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, written);
    QCOMPARE(toWindows1252(escapeHtml(typed)), written);
}

void TestSalesPage::assembledValues_data()
{
    QTest::addColumn<OrderKind>("kind");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QByteArray>("orderWritten");

    QTest::newRow("single link with a quote")
        << OrderKind::SingleUrl << "https://x.example/?a=1&b=\"2\"" << QByteArray("https://x.example/?a=1&amp;b=&quot;2&quot;");
    QTest::newRow("order code as typed")
        << OrderKind::HtmlCode << "<a href=\"https://p.example/?a=1&amp;b=2\">Buy</a>"
        << QByteArray("<a href=\"https://p.example/?a=1&amp;b=2\">Buy</a>");
    QTest::newRow("order code, non-Latin text")
        << OrderKind::HtmlCode << QStringLiteral("<b>\u041a\u0443\u043f\u0438\u0442\u044c</b>")
        << QByteArray("<b>&#1050;&#1091;&#1087;&#1080;&#1090;&#1100;</b>");
}

void TestSalesPage::assembledValues()
{
    QFETCH(OrderKind, kind);
    QFETCH(QString, order);
    QFETCH(QByteArray, orderWritten);
    const QString email = QStringLiteral("\"x\"&<y>@example.com");
    const QByteArray emailWritten = "&quot;x&quot;&amp;&lt;y&gt;@example.com";

    const Fragments f = fragments(kind);
    const QByteArray page = assemblePage(kind, order, email);
    QCOMPARE(page, f.text1 + f.text2 + orderWritten + f.text5 + emailWritten + f.text6 + emailWritten + f.text7 + "\r\n");
    QCOMPARE(page.count(emailWritten), 2);
    QCOMPARE(page.count(orderWritten), 1);
    QVERIFY(page.endsWith("</html>\r\n\r\n"));
}

void TestSalesPage::orderCodeLineEnds()
{
    // A multi-line code keeps its lines; the file keeps CR LF throughout.
    const QByteArray page = assemblePage(OrderKind::HtmlCode, QStringLiteral("<form>\n<input>\r\n</form>"),
                                         QStringLiteral("a@b.example"));
    QVERIFY(page.contains("<br>\r\n<form>\r\n<input>\r\n</form></div></td>\r\n"));
}

void TestSalesPage::pagePath_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("file");

    QTest::newRow("index") << "/srv/pages" << "index" << "/srv/pages/index.html" << "/srv/pages/index.html";
    QTest::newRow("second ending") << "/srv/pages" << "offer.html" << "/srv/pages/offer.html.html"
                                   << "/srv/pages/offer.html.html";
    QTest::newRow("blanks kept") << "/srv/pages" << " a b " << "/srv/pages/ a b .html" << "/srv/pages/ a b .html";
    QTest::newRow("root folder") << "/" << "index" << "//index.html" << "/index.html";
}

void TestSalesPage::pagePath()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, path);
    QFETCH(QString, file);
    const QString built = pagewright::pagePath(QDir::toNativeSeparators(folder), name);
    QCOMPARE(QDir::fromNativeSeparators(built), path);
    QCOMPARE(QDir::cleanPath(QDir::fromNativeSeparators(built)), file);
}

void TestSalesPage::pageNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("index") << "index" << true;
    QTest::newRow("blanks") << "  " << true;
    QTest::newRow("dots") << "offer.v2.html" << true;
    QTest::newRow("two dots") << ".." << true; // "...html" is a file in the folder
    QTest::newRow("accents") << QStringLiteral("caf\u00e9-\u0416") << true;
    QTest::newRow("slash") << "sub/index" << false;
    QTest::newRow("parent folder") << "../index" << false;
    QTest::newRow("backslash") << "sub\\index" << false;
    QTest::newRow("colon") << "c:index" << false;
    QTest::newRow("star") << "a*" << false;
    QTest::newRow("question mark") << "a?" << false;
    QTest::newRow("quote") << "a\"b" << false;
    QTest::newRow("angle bracket") << "a<b" << false;
    QTest::newRow("bar") << "a|b" << false;
    QTest::newRow("tab") << "a\tb" << false;
    QTest::newRow("NUL") << QString(QChar(0)) << false;
}

void TestSalesPage::pageNames()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    const QString problem = pageNameProblem(name);
    QCOMPARE(problem.isEmpty(), accepted);
    if (!accepted)
        QVERIFY(problem.contains(name));
}

void TestSalesPage::writeReplacesAtomically()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("index.html"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(100000, 'x')); // longer than the page: nothing of it may remain
    old.close();

    const QByteArray page = assemblePage(OrderKind::SingleUrl, QStringLiteral("https://a.example/"),
                                         QStringLiteral("a@b.example"));
    QCOMPARE(writePage(path, page), QString());
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), page);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("index.html")});
}

void TestSalesPage::writeIntoMissingFolder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gone/index.html"));
    const QString reason = writePage(path, "page");
    QVERIFY(!reason.isEmpty());
    QVERIFY(!QFile::exists(path));
}

QTEST_GUILESS_MAIN(TestSalesPage)
#include "tst_salespage.moc"
