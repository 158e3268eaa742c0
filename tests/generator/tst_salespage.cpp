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
    void orderCodeContexts_data();
    void orderCodeContexts();
    void oneLineValues();
    void pagePath_data();
    void pagePath();
    void pageNames_data();
    void pageNames();
    void writeReplacesAtomically();
    void writeRefusesLinks_data();
    void writeRefusesLinks();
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
    // Three line breaks end the contact paragraph.
    QVERIFY(sl.text7.startsWith("</a></span><br>\r\n<br>\r\n<br>\r\n</p>\r\n"));
    QCOMPARE(sl.text7.count("<br>"), 3);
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

// Characters windows-1252 cannot hold, written so that the part of the page
// they stand in reads them back.
void TestSalesPage::orderCodeContexts_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("text: reference") << QStringLiteral("<b>\u0416</b>") << QByteArray("<b>&#1046;</b>");
    QTest::newRow("non-breaking space is windows-1252")
        << QStringLiteral("a\u00a0b<script>c\u00a0d</script>") << QByteArray("a\xa0" "b<script>c\xa0" "d</script>");
    QTest::newRow("script: JavaScript escape")
        << QStringLiteral("<script>var s = '\u0416\u20ac';</script>\u0416")
        << QByteArray("<script>var s = '\\u0416\x80';</script>&#1046;");
    QTest::newRow("script beyond the BMP: UTF-16 pair")
        << QStringLiteral("<script>'\U0001F600'</script>") << QByteArray("<script>'\\uD83D\\uDE00'</script>");
    QTest::newRow("script tag with attributes and a quoted >")
        << QStringLiteral("<SCRIPT type=\"text/javascript\" data-x=\"a>\u0416\">\u0416</Script >\u0416")
        << QByteArray("<SCRIPT type=\"text/javascript\" data-x=\"a>&#1046;\">\\u0416</Script >&#1046;");
    QTest::newRow("a script's text may hold </b>")
        << QStringLiteral("<script>'</b>\u0416'</script>") << QByteArray("<script>'</b>\\u0416'</script>");
    QTest::newRow("not a script element")
        << QStringLiteral("<scripts>\u0416</scripts>") << QByteArray("<scripts>&#1046;</scripts>");
    QTest::newRow("script inside a comment is no script")
        << QStringLiteral("<!-- <script> -->\u0416") << QByteArray("<!-- <script> -->&#1046;");
    QTest::newRow("style: CSS escape")
        << QStringLiteral("<style>p:after{content:'\u0416'}</style>\u0416")
        << QByteArray("<style>p:after{content:'\\000416'}</style>&#1046;");
}

void TestSalesPage::orderCodeContexts()
{
    QFETCH(QString, code);
    QFETCH(QByteArray, written);
    QCOMPARE(encodeOrderCode(code), written);
    const QByteArray page = assemblePage(OrderKind::HtmlCode, code, QStringLiteral("a@b.example"));
    QVERIFY(page.contains("<br>\r\n" + written + "</div></td>\r\n"));
}

// Line breaks pasted into one-line values leave the file CR LF throughout.
void TestSalesPage::oneLineValues()
{
    const QString typed = QStringLiteral("https://a.example/\nbuy\r\n?x=1\u2028\r");
    QCOMPARE(withoutLineBreaks(typed), QStringLiteral("https://a.example/buy?x=1"));
    const QByteArray page = assemblePage(OrderKind::SingleUrl, typed, QStringLiteral("a@b\n.example"));
    QVERIFY(page.contains("<a href=\"\r\nhttps://a.example/buy?x=1\">"));
    QCOMPARE(page.count("a@b.example"), 2);
    for (qsizetype i = 0; i < page.size(); ++i) {
        if (page[i] == '\n')
            QVERIFY(i > 0 && page[i - 1] == '\r');
        if (page[i] == '\r')
            QVERIFY(i + 1 < page.size() && page[i + 1] == '\n');
    }
    QCOMPARE(fromRawText(QStringLiteral("a\u00a0b\u2029c\u2028d")), QStringLiteral("a\u00a0b\nc\nd"));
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
    QTest::addColumn<QString>("reason"); // part of the message's explanation; empty: not checked

    QTest::newRow("index") << "index" << true << QString();
    QTest::newRow("blanks inside") << " a b " << true << QString();
    QTest::newRow("dots inside") << "offer.v2.html" << true << QString();
    QTest::newRow("blanks only") << "  " << false << QString();
    QTest::newRow("one dot") << "." << false << QString();
    QTest::newRow("two dots") << ".." << false << QString();
    QTest::newRow("dots and blanks") << ". . " << false << QString();
    QTest::newRow("CON") << "CON" << false << QString();
    QTest::newRow("con, lower case") << "con" << false << QString();
    QTest::newRow("NUL with an ending") << "nul.backup" << false << QString();
    QTest::newRow("AUX and blanks") << "AUX .x" << false << QString();
    QTest::newRow("PRN") << "Prn" << false << QString();
    QTest::newRow("COM1") << "COM1" << false << QString();
    QTest::newRow("LPT9") << "lpt9" << false << QString();
    QTest::newRow("COM superscript one") << QStringLiteral("COM\u00b9") << false << QString();
    QTest::newRow("CONOUT$") << "conout$" << false << QString();
    QTest::newRow("CONSOLE is a name") << "CONSOLE" << true << QString();
    QTest::newRow("COM10 is a name") << "COM10" << true << QString();
    QTest::newRow("device as ending") << "index.con" << true << QString();
    QTest::newRow("markup") << "<h1 style=\"color:red\">FREE</h1>" << false << QString();
    QTest::newRow("long but fits") << QString(200, u'a') << true << QString();
    QTest::newRow("too long for a file name") << QString(300, u'a') << false << QString();
    QTest::newRow("too long in UTF-8") << QString(130, QChar(0x0416)) << false << QString();
    QTest::newRow("accents") << QStringLiteral("caf\u00e9-\u0416") << true << QString();
    QTest::newRow("slash") << "sub/index" << false << QString();
    QTest::newRow("parent folder") << "../index" << false << QString();
    QTest::newRow("backslash") << "sub\\index" << false << QString();
    QTest::newRow("colon") << "c:index" << false << QString();
    QTest::newRow("star") << "a*" << false << QString();
    QTest::newRow("question mark") << "a?" << false << QString();
    QTest::newRow("quote") << "a\"b" << false << QString();
    QTest::newRow("angle bracket") << "a<b" << false << QString();
    QTest::newRow("bar") << "a|b" << false << "these characters: \\ / : * ? \" < > |";
    QTest::newRow("tab") << "a\tb" << false << "control characters";
    QTest::newRow("NUL") << QString(QChar(0)) << false << "control characters";
}

void TestSalesPage::pageNames()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    QFETCH(QString, reason);
    const QString problem = pageNameProblem(name);
    QCOMPARE(problem.isEmpty(), accepted);
    if (!accepted)
        QVERIFY(problem.contains(shownName(name)));
    QVERIFY2(problem.contains(reason), qPrintable(problem));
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

void TestSalesPage::writeRefusesLinks_data()
{
    QTest::addColumn<bool>("dangling");
    QTest::newRow("link to a file outside") << false;
    QTest::newRow("link to nothing") << true;
}

// A link with the page's name is neither followed nor replaced.
void TestSalesPage::writeRefusesLinks()
{
    QFETCH(bool, dangling);
    QTemporaryDir outside, site;
    const QString target = outside.filePath(QStringLiteral("target.html"));
    if (!dangling) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("outside");
    }
    const QString path = site.filePath(QStringLiteral("index.html"));
    QVERIFY(QFile::link(target, path));

    const QString reason = writePage(path, "page");
    QVERIFY(reason.contains(QStringLiteral("link")));
    QCOMPARE(QFileInfo(path).symLinkTarget(), target);
    if (dangling) {
        QVERIFY(!QFileInfo::exists(target));
    } else {
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("outside"));
    }
    QCOMPARE(QDir(site.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("index.html")});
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
