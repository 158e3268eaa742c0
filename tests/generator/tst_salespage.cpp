// The page logic without windows: fragments, escaping, the checks of the
// values, the path, page names, the atomic write, the site's files beside
// the page and the batch file's reading.
#include "TestFiles.h"
#include "cli/Csv.h"
#include "ProductAddresses.h"
#include "page/OrderCode.h"
#include "page/SalesPage.h"
#include "page/SiteFiles.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace pagewright;

// Exercises the page generator's functions without a window: it assembles pages from fixed
// fragments and compares bytes, hands accepted and refused values to the checks, and writes into
// temporary folders to see what is left on disk. Many tests are driven by tables: Qt Test calls
// the slot ending in _data first, then the slot of the same name once per row, and QFETCH reads
// the row's columns by name. The tests share no state and each makes its own folders, so they can
// run singly. OrderKind is made a metatype as it travels in such a column.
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
    void orderCodeAsTyped_data();
    void orderCodeAsTyped();
    void orderLinks_data();
    void orderLinks();
    void emailAddresses_data();
    void emailAddresses();
    void controlCharacters_data();
    void controlCharacters();
    void oneLineValues();
    void pagePath_data();
    void pagePath();
    void pageNames_data();
    void pageNames();
    void writeReplacesAtomically();
    void writeRefusesLinks_data();
    void writeRefusesLinks();
    void writeKeepsPermissions_data();
    void writeKeepsPermissions();
    void writeIntoMissingFolder();
    void writeLeavesOnlyThePage_data();
    void writeLeavesOnlyThePage();
    void siteFilesCopiedWhereMissing();
    void siteFilesNeverReplaced();
    void siteFilesNotIntoMissingFolder();
    void contentsLinksBack_data();
    void contentsLinksBack();
    void orderCodeRead_data();
    void orderCodeRead();
    void csv_data();
    void csv();
};

// Splits at the LF alone, so a line ended by CR LF keeps its CR and the expected values below end
// in \r. Text that ends with a line break yields an empty last element; text that stops inside a
// line yields that partial line as the last one.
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

    // Plain ASCII, every line ended by CR LF; a fragment that ends inside a
    // link's address ends there, with no line break in the address.
    for (const QByteArray &f : {sl.text1, sl.text2, sl.text5, sl.text7, ml.text2, ml.text5}) {
        QVERIFY(!f.isEmpty());
        QVERIFY(f.endsWith("\r\n") || f.endsWith("<a href=\"") || f.endsWith("<a href=\"mailto:"));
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
    QCOMPARE(sl2.size() + 1, ml2.size());
    QCOMPARE(sl2.mid(0, sl2.size() - 1), ml2.mid(0, ml2.size() - 2));
    // The order cell, 282 wide and centred by its classes; the value follows
    // the link's opening quote or the line break.
    QCOMPARE(sl2.last(), QByteArray("<td class=\"w282\"><div class=\"style66 center\"><a href=\""));
    QCOMPARE(ml2[ml2.size() - 2], QByteArray("<td class=\"w282\"><div class=\"style66 center\"><br>\r"));
    QVERIFY(ml2.last().isEmpty());

    QList<QByteArray> sl5 = lines(sl.text5), ml5 = lines(ml.text5);
    QCOMPARE(sl5.mid(1), ml5.mid(1));
    QCOMPARE(sl5.first(),
             QByteArray("\"><img src=\"images/order2.jpg\" width=\"248\" height=\"55\" alt=\"Order now\"></a></div></td>\r"));
    QCOMPARE(ml5.first(), QByteArray("</div></td>\r"));
    QVERIFY(sl.text5.endsWith(
        "<p><span class=\"style58\">If you have any questions, you can contact us at <a href=\"mailto:"));
    // Three line breaks end the contact paragraph.
    QVERIFY(sl.text7.startsWith("</a></span><br>\r\n<br>\r\n<br>\r\n</p>\r\n"));
    QCOMPARE(sl.text7.count("<br>"), 3);
    QVERIFY(sl.text7.endsWith("</body>\r\n</html>\r\n"));

    // Head: the two comment lines, the declared character set, the phone's viewport, the title.
    const QList<QByteArray> head = lines(sl.text1);
    QCOMPARE(head[0], QByteArray("<!-- Page created with Corvane eBook Package Pagewright -->\r"));
    QVERIFY(head[1].startsWith("<!-- More information available at " + corvane::addresses::vendorSite.toLatin1()));
    QVERIFY(sl.text1.contains("<meta charset=\"utf-8\">"));
    QVERIFY(!sl.text1.contains("windows-1252"));
    QVERIFY(sl.text1.contains("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"));
    QVERIFY(sl.text1.contains("<title>Corvane eBook Package - Quality eBooks and Software with Master Resell "
                              "Rights</title>"));
    // The price paragraph's anchor is no link: a reseller's page sends no buyer
    // to the vendor's own order page.
    QVERIFY(!sl.text2.contains(corvane::addresses::vendorOrderPage.toLatin1()));
    QVERIFY(sl.text2.contains("nothing<a></a> to pay later"));
    QVERIFY(sl.text7.contains("href=\"" + corvane::addresses::vendorSite.toLatin1() + "\""));
}

// Every class the style sheet defines is used by the page, and every class
// the page uses is defined; the junctions' classes among them.
void TestSalesPage::styleSheet()
{
    const Fragments sl = fragments(OrderKind::SingleUrl), ml = fragments(OrderKind::HtmlCode);
    // This is not a real page but all the variants in one text. The second kind's Text2 and Text5
    // are appended so that a class used by only one kind counts too; they stand behind the style
    // sheet, where the search for used classes looks.
    const QString page = QString::fromLatin1(sl.text1 + sl.text2 + sl.text5 + sl.text6 + sl.text7 + ml.text2 + ml.text5);
    const qsizetype styleStart = page.indexOf(QLatin1String("<style")), styleEnd = page.indexOf(QLatin1String("</style>"));
    // A missing tag gives -1, which these conditions refuse before the positions are used to cut
    // the text.
    QVERIFY(styleStart > 0 && styleEnd > styleStart);
    QString sheet = page.mid(styleStart, styleEnd - styleStart);
    // Comments go first, since a dotted word inside one would count as a class. The lazy match
    // ends each comment at its own end mark, and the option lets a comment run over several lines.
    sheet.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption));
    QSet<QString> defined, used;
    // Class names in the selectors, attribute selectors left out.
    const QRegularExpression selectors(QStringLiteral("([^{}]*)\\{"));
    // A letter is required after the dot, so a decimal fraction in a condition is not taken for a
    // class.
    const QRegularExpression className(QStringLiteral("\\.([A-Za-z][\\w-]*)"));
    for (auto it = selectors.globalMatch(sheet); it.hasNext();) {
        QString selector = it.next().captured(1);
        // Without this, the file ending in an attribute selector that matches pictures by name,
        // such as a quoted .gif, would be recorded as a class.
        selector.remove(QRegularExpression(QStringLiteral("\\[[^\\]]*\\]")));
        for (auto names = className.globalMatch(selector); names.hasNext();)
            defined << names.next().captured(1);
    }
    const QRegularExpression attribute(QStringLiteral("class=\"([^\"]*)\""));
    // The search starts at the end of the style sheet, so only the markup counts as use. An
    // attribute with several names separated by blanks adds each of them.
    for (auto it = attribute.globalMatch(page.mid(styleEnd)); it.hasNext();) {
        for (const QString &name : it.next().captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            used << name;
    }
    // Comparing the sets fails in both directions, for a rule without a user and for a name
    // without a rule.
    QCOMPARE(defined, used);
    // Two empty sets would also be equal, so two names known from the junctions show that the
    // searches found something.
    QVERIFY(used.contains(QStringLiteral("style58")) && used.contains(QStringLiteral("style66")));
    // Phones: a media query below the fixed width.
    QVERIFY(sheet.contains(QLatin1String("@media (max-width: 660px)")));
}

void TestSalesPage::escaping_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("plain address") << "https://shop.example/buy?id=7" << QByteArray("https://shop.example/buy?id=7");
    QTest::newRow("double quote") << "a\"b" << QByteArray("a&quot;b");
    // A single quote can stay, because the page puts the value between double quotes.
    QTest::newRow("single quote stays") << "o'neil@example.com" << QByteArray("o'neil@example.com");
    QTest::newRow("ampersand") << "?a=1&b=2" << QByteArray("?a=1&amp;b=2");
    // Text that already looks like a reference is escaped once more. The link then leads to
    // exactly what was typed, not to what the reference would stand for.
    QTest::newRow("already a reference") << "&amp;" << QByteArray("&amp;amp;");
    QTest::newRow("angle brackets") << "<script>" << QByteArray("&lt;script&gt;");
    QTest::newRow("Latin-1 letter") << QStringLiteral("caf\u00e9") << QByteArray("caf\xc3\xa9");
    // The expected literal is in two pieces because a hex escape takes in every hex digit that
    // follows; written together, the 5 would become part of the last byte's escape.
    QTest::newRow("euro sign") << QStringLiteral("\u20ac5") << QByteArray("\xe2\x82\xac" "5");
    QTest::newRow("Cyrillic") << QStringLiteral("\u0416") << QByteArray("\xd0\x96");
    // A QString holds this character as two surrogates. They must come out as one sequence of four
    // bytes, not as two sequences of three.
    QTest::newRow("beyond the BMP") << QStringLiteral("\U0001F600") << QByteArray("\xf0\x9f\x98\x80");
}

void TestSalesPage::escaping()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, written);
    // In the page as UTF-8, as the value of the order link.
    const QByteArray page = assemblePage(OrderKind::SingleUrl, typed, QStringLiteral("a@b.example"));
    // The expected text reaches from the opening of the link into the picture's tag, so anything
    // added before or after the value fails as well.
    QVERIFY(page.contains("<a href=\"" + written + "\"><img src=\"images/order2.jpg\""));
}

void TestSalesPage::assembledValues_data()
{
    QTest::addColumn<OrderKind>("kind");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QByteArray>("orderWritten");

    QTest::newRow("single link with a quote")
        << OrderKind::SingleUrl << "https://x.example/?a=1&b=\"2\"" << QByteArray("https://x.example/?a=1&amp;b=&quot;2&quot;");
    // Typed HTML goes in unescaped: the reference in its address must not be escaped a second
    // time, as the single link's ampersand is in the row above.
    QTest::newRow("order code as typed")
        << OrderKind::HtmlCode << "<a href=\"https://p.example/?a=1&amp;b=2\">Buy</a>"
        << QByteArray("<a href=\"https://p.example/?a=1&amp;b=2\">Buy</a>");
    QTest::newRow("order code, non-Latin text")
        << OrderKind::HtmlCode << QStringLiteral("<b>\u041a\u0443\u043f\u0438\u0442\u044c</b>")
        << QStringLiteral("<b>\u041a\u0443\u043f\u0438\u0442\u044c</b>").toUtf8();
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
    // The fragments in their order, the values at the junctions: the order
    // between Text2's last line and Text5's first, the address between
    // Text5 and Text6 and between Text6 and Text7.
    QVERIFY(page.startsWith(f.text1.left(f.text1.indexOf("<body>"))));
    const QByteArray orderJunction = f.text2.mid(f.text2.lastIndexOf("<td class=\"w282\">")) + orderWritten
                                     + f.text5.left(f.text5.indexOf("\r\n") + 2);
    QCOMPARE(page.count(orderJunction), 1);
    const QByteArray mailJunction =
        f.text5.mid(f.text5.lastIndexOf("<p><span")) + emailWritten + f.text6 + emailWritten + f.text7;
    QVERIFY(page.endsWith(mailJunction + "\r\n"));
    QVERIFY(page.indexOf(orderJunction) < page.indexOf(mailJunction));
    QCOMPARE(page.count(emailWritten), 2);
    // The order button stands near the top too.
    QCOMPARE(page.count(orderWritten), 2);
    QVERIFY(page.indexOf(orderWritten) < page.indexOf("<h2"));
    // Every mark of the fragments has its value; the price is the list price.
    QVERIFY(!QRegularExpression(QStringLiteral("@[A-Z_0-9]+@")).match(QString::fromUtf8(page)).hasMatch());
    QVERIFY(page.contains("<span class=\"price\">US$27, paid once.</span>"));
    QVERIFY(page.endsWith("</html>\r\n\r\n"));
}

void TestSalesPage::orderCodeLineEnds()
{
    // A multi-line code keeps its lines; the file keeps CR LF throughout.
    const QByteArray page = assemblePage(OrderKind::HtmlCode, QStringLiteral("<form>\n<input>\r\n</form>"),
                                         QStringLiteral("a@b.example"));
    // The first break was typed as LF and the second as CR LF. Both must come out as one CR LF;
    // simply putting a CR before each LF would double the CR of the second.
    QVERIFY(page.contains("<br>\r\n<form>\r\n<input>\r\n</form></div></td>\r\n"));
}

// Order code is written as typed, as UTF-8, whatever part of the page (text,
// script, style sheet, comment) reads it.
void TestSalesPage::orderCodeAsTyped_data()
{
    QTest::addColumn<QString>("code");

    QTest::newRow("text") << QStringLiteral("<b>\u0416 caf\u00e9</b>");
    // The non-breaking spaces must survive as such, in the text and in the script alike; a plain
    // blank in their place would change the code.
    QTest::newRow("non-breaking space") << QStringLiteral("a\u00a0b<script>c\u00a0d</script>");
    QTest::newRow("script") << QStringLiteral("<script>var s = '\u0416\u20ac \U0001F600';</script>\u0416");
    QTest::newRow("style") << QStringLiteral("<style>p:after{content:'\u0416'}</style>");
    QTest::newRow("comment") << QStringLiteral("<!-- <script> -->\u0416");
    // The counterpart to the escaping of a single link: here references pass through unchanged, so
    // the browser resolves them.
    QTest::newRow("references stay references") << QStringLiteral("&#1046; &amp; &eacute;");
}

void TestSalesPage::orderCodeAsTyped()
{
    QFETCH(QString, code);
    const QByteArray page = assemblePage(OrderKind::HtmlCode, code, QStringLiteral("a@b.example"));
    // The bytes just before and after the code are part of the search, which shows that nothing
    // was added at either end of it.
    QVERIFY(page.contains("<br>\r\n" + code.toUtf8() + "</div></td>\r\n"));
}

void TestSalesPage::orderLinks_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("https") << "https://pay.example/buy?id=7" << true;
    QTest::newRow("http with a port") << "http://127.0.0.1:8080/buy" << true;
    QTest::newRow("upper-case scheme") << "HTTPS://PAY.EXAMPLE/" << true;
    // Blanks around a link are tolerated, whereas emailAddresses refuses an address with a blank
    // at its end.
    QTest::newRow("blanks around") << "  https://pay.example/  " << true;
    QTest::newRow("non-ASCII and a blank in the query") << QStringLiteral("http://127.0.0.1/buy?item=Caf\u00e9 \u2615") << true;
    QTest::newRow("international host") << QStringLiteral("https://b\u00fccher.example/") << true;
    QTest::newRow("blanks only") << "   " << false;
    QTest::newRow("no scheme") << "pay.example/buy" << false;
    QTest::newRow("www without scheme") << "www.pay.example" << false;
    // This row and the next have a right scheme but no host: three slashes leave the host empty,
    // and after one slash the name belongs to the path. A check of the scheme alone would accept
    // both.
    QTest::newRow("scheme without host") << "https:///buy" << false;
    QTest::newRow("one slash") << "https:/pay.example/" << false;
    QTest::newRow("pasted HTML") << "<a href=\"https://pay.example/\">Buy</a>" << false;
    QTest::newRow("mail link") << "mailto:a@b.example" << false;
    QTest::newRow("script") << "javascript:alert(1)" << false;
    QTest::newRow("ftp") << "ftp://pay.example/" << false;
    QTest::newRow("relative path") << "/buy.html" << false;
}

void TestSalesPage::orderLinks()
{
    QFETCH(QString, link);
    QFETCH(bool, accepted);
    // The check returns the explanation itself, and an empty string means the link is accepted.
    const QString problem = orderLinkProblem(link);
    QVERIFY2(problem.isEmpty() == accepted, qPrintable(problem));
    // A refusal has to help the user: it names both schemes that are possible and repeats the
    // typed value in its displayable form, which is why shownName is applied to the link before
    // the search.
    if (!accepted)
        QVERIFY2(problem.contains(QStringLiteral("http:// or https://")) && problem.contains(shownName(link)),
                 qPrintable(problem));
}

void TestSalesPage::emailAddresses_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("plain") << "sales@shop.example" << true;
    QTest::newRow("plus and dots") << "first.last+shop@mail.shop.example" << true;
    QTest::newRow("non-ASCII") << QStringLiteral("caf\u00e9@\u0416.example") << true;
    // The part before the line break would be a good address by itself, so the check has to look
    // at the whole text and not stop at the first line.
    QTest::newRow("header after a line break") << "a@b.example\nBcc: x@evil.example" << false;
    QTest::newRow("carriage return") << "a@b.example\r" << false;
    QTest::newRow("blank inside") << "a b@c.example" << false;
    QTest::newRow("blanks only") << "   " << false;
    QTest::newRow("trailing blank") << "a@b.example " << false;
    QTest::newRow("tab") << "a@b.example\t" << false;
    QTest::newRow("no at sign") << "sales.shop.example" << false;
    QTest::newRow("nothing before @") << "@shop.example" << false;
    QTest::newRow("nothing after @") << "sales@" << false;
    QTest::newRow("two addresses, comma") << "a@b.example,c@d.example" << false;
    QTest::newRow("two addresses, semicolon") << "a@b.example;c@d.example" << false;
    // In a mail link a question mark starts header fields, so what follows it would no longer
    // belong to the address.
    QTest::newRow("mail headers") << "a@b.example?bcc=c@d.example" << false;
    // No raw line break is present here, but in a mail link %0A stands for one, so the percent
    // form has to be refused too.
    QTest::newRow("encoded line break") << "a@b.example%0ABcc:x" << false;
    // U+202E is an invisible formatting character that reverses the display of what follows; it is
    // neither a blank nor a control code and needs its own refusal.
    QTest::newRow("bidirectional override") << QStringLiteral("a@b\u202e.example") << false;
}

void TestSalesPage::emailAddresses()
{
    QFETCH(QString, email);
    QFETCH(bool, accepted);
    // As with the links, an empty answer means accepted; otherwise the text is the message for the
    // user.
    const QString problem = emailProblem(email);
    QVERIFY2(problem.isEmpty() == accepted, qPrintable(problem));
    if (!accepted)
        QVERIFY2(problem.contains(QStringLiteral("is not one address")), qPrintable(problem));
}

void TestSalesPage::controlCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("escape sequence") << "a\x1b[31mb" << "a\\x1B[31mb";
    QTest::newRow("line break and tab") << "a\nb\tc" << "a\\x0Ab\\x09c";
    // Controls up to U+009F are shown with two hex digits, and the formatting character in the
    // next row with four and a u.
    QTest::newRow("delete and C1") << QStringLiteral("a\u007f\u009b") << "a\\x7F\\x9B";
    QTest::newRow("bidirectional override") << QStringLiteral("abc\u202Etxt.exe") << "abc\\u202Etxt.exe";
    // A backslash is not doubled, so the result is meant for reading only: a backslash that was
    // typed cannot be told from one that begins an escape.
    QTest::newRow("printable kept") << QStringLiteral("caf\u00e9 \u0416 \\ \"") << QStringLiteral("caf\u00e9 \u0416 \\ \"");
}

void TestSalesPage::controlCharacters()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    // For these rows both functions must agree. escapeControls can also be given one character to
    // leave alone, which the last check of this test uses.
    QCOMPARE(escapeControls(text), shown);
    QCOMPARE(shownName(text), shown);
    // A message keeps its own line breaks.
    QCOMPARE(escapeControls(QStringLiteral("a\nb\x1b"), QLatin1Char('\n')), QStringLiteral("a\nb\\x1B"));
}

// Line breaks pasted into one-line values leave the file CR LF throughout.
void TestSalesPage::oneLineValues()
{
    // Contains LF, CR LF, the Unicode line separator and a lone CR. Each is removed, not replaced
    // by a blank, so the pieces of the address join up again.
    const QString typed = QStringLiteral("https://a.example/\nbuy\r\n?x=1\u2028\r");
    QCOMPARE(withoutLineBreaks(typed), QStringLiteral("https://a.example/buy?x=1"));
    // The values go in with their breaks, which shows that assemblePage removes them itself and
    // that a caller need not do so first.
    const QByteArray page = assemblePage(OrderKind::SingleUrl, typed, QStringLiteral("a@b\n.example"));
    QVERIFY(page.contains("<a href=\"https://a.example/buy?x=1\">"));
    QCOMPARE(page.count("a@b.example"), 2);
    // Checks the finished page in both directions, as fragmentsOfBothWindows does for the
    // fragments: a lone CR or LF from a typed value would show up here.
    for (qsizetype i = 0; i < page.size(); ++i) {
        if (page[i] == '\n')
            QVERIFY(i > 0 && page[i - 1] == '\r');
        if (page[i] == '\r')
            QVERIFY(i + 1 < page.size() && page[i + 1] == '\n');
    }
    // Qt's text documents use U+2029 between paragraphs and U+2028 for a line break within one.
    // Both become LF, while the non-breaking space is kept for the order code.
    QCOMPARE(fromRawText(QStringLiteral("a\u00a0b\u2029c\u2028d")), QStringLiteral("a\u00a0b\nc\nd"));
}

void TestSalesPage::pagePath_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    // The path as it is built, with the separator simply put between folder and name; the next
    // column is the same path after cleaning, which names the file really meant.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("file");

    QTest::newRow("index") << "/srv/pages" << "index" << "/srv/pages/index.html" << "/srv/pages/index.html";
    // The ending is added even when the name already has it, so offer.html gives offer.html.html.
    QTest::newRow("second ending") << "/srv/pages" << "offer.html" << "/srv/pages/offer.html.html"
                                   << "/srv/pages/offer.html.html";
    QTest::newRow("blanks kept") << "/srv/pages" << " a b " << "/srv/pages/ a b .html" << "/srv/pages/ a b .html";
    // The folder is itself a slash, so the joined path starts with two; cleaning reduces them to
    // one.
    QTest::newRow("root folder") << "/" << "index" << "//index.html" << "/index.html";
}

void TestSalesPage::pagePath()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, path);
    QFETCH(QString, file);
    // The qualification is needed: inside this class the plain name means the test slot, which
    // hides the function under test. The separators are converted on the way in and back again, so
    // the expected paths can be written with slashes on every platform.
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
    // Windows reserves the device names in any letter case, and also when an ending or blanks
    // follow, as the rows below show.
    QTest::newRow("CON") << "CON" << false << QString();
    QTest::newRow("con, lower case") << "con" << false << QString();
    QTest::newRow("NUL with an ending") << "nul.backup" << false << QString();
    QTest::newRow("AUX and blanks") << "AUX .x" << false << QString();
    QTest::newRow("PRN") << "Prn" << false << QString();
    QTest::newRow("COM1") << "COM1" << false << QString();
    QTest::newRow("LPT9") << "lpt9" << false << QString();
    // Windows counts the superscript digits one to three as port numbers too.
    QTest::newRow("COM superscript one") << QStringLiteral("COM\u00b9") << false << QString();
    QTest::newRow("CONOUT$") << "conout$" << false << QString();
    // Only the complete part before the first dot counts. CONSOLE merely begins with a device
    // name, COM10 has one digit too many, and in index.con the device name is the ending.
    QTest::newRow("CONSOLE is a name") << "CONSOLE" << true << QString();
    QTest::newRow("COM10 is a name") << "COM10" << true << QString();
    QTest::newRow("device as ending") << "index.con" << true << QString();
    QTest::newRow("markup") << "<h1 style=\"color:red\">FREE</h1>" << false << QString();
    // With the ending .html this makes 205 bytes, below the 255 that common file systems allow for
    // one name.
    QTest::newRow("long but fits") << QString(200, u'a') << true << QString();
    QTest::newRow("too long for a file name") << QString(300, u'a') << false << QString();
    // Only 130 characters, but each takes two bytes in UTF-8: 260 bytes, or 265 with the ending.
    // The limit therefore has to be measured in bytes, not in characters.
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
    // Built from a QChar because a literal would end at its NUL and give an empty name instead.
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
    // Every text contains the empty one, so rows without a reason pass here, the accepted names
    // among them.
    QVERIFY2(problem.contains(reason), qPrintable(problem));
}

void TestSalesPage::writeReplacesAtomically()
{
    // The folder and what is in it are deleted when this object goes out of scope.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("index.html"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(100000, 'x')); // longer than the page: nothing of it may remain
    old.close();

    const QByteArray page = assemblePage(OrderKind::SingleUrl, QStringLiteral("https://a.example/"),
                                         QStringLiteral("a@b.example"));
    // An empty string means success; otherwise writePage returns the reason for the failure.
    QCOMPARE(writePage(path, page), QString());
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), page);
    // Hidden files are listed too, so a temporary file left behind under a name with a leading dot
    // would be noticed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("index.html")});
}

void TestSalesPage::writeRefusesLinks_data()
{
    QTest::addColumn<bool>("dangling");
    QTest::addColumn<Durability>("durability");
    for (const Durability durability : {Durability::Flushed, Durability::Unflushed}) {
        const char *how = durability == Durability::Flushed ? "flushed" : "unflushed";
        QTest::addRow("link to a file outside, %s", how) << false << durability;
        QTest::addRow("link to nothing, %s", how) << true << durability;
    }
}

// A link with the page's name is neither followed nor replaced.
void TestSalesPage::writeRefusesLinks()
{
    QFETCH(bool, dangling);
    QFETCH(Durability, durability);
    QTemporaryDir outside, site;
    // The target lies in a second temporary folder, so a write that followed the link would land
    // outside the site.
    const QString target = outside.filePath(QStringLiteral("target.html"));
    // The block also ends the life of the file object, which closes it and brings its text to disk
    // before the link is used.
    if (!dangling) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("outside");
    }
    const QString path = site.filePath(QStringLiteral("index.html"));
    QVERIFY(QFile::link(target, path));

    const QString reason = writePage(path, "page", durability);
    QVERIFY(reason.contains(QStringLiteral("link")));
    // The link must still exist and point to the same place; a rename over it would have put an
    // ordinary file there.
    QCOMPARE(QFileInfo(path).symLinkTarget(), target);
    if (dangling) {
        // Opening a dangling link for writing would create its target, so its absence shows that
        // the link was not followed.
        QVERIFY(!QFileInfo::exists(target));
    } else {
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("outside"));
    }
    // QDir leaves out links to nothing unless QDir::System is given, so without it the dangling
    // rows would find an empty folder.
    QCOMPARE(QDir(site.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("index.html")});
}

void TestSalesPage::writeKeepsPermissions_data()
{
    QTest::addColumn<Durability>("durability");
    QTest::addColumn<int>("earlier"); // the replaced page's mode; 0: no page yet
    QTest::addColumn<int>("expected");
    // The umask can only be read by setting it, so it is set to 0 and put back at once, before any
    // file is created.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // What a newly created file gets: with a umask of 022, for example, 0666 becomes 0644.
    const int newFile = int(0666 & ~mask);
    for (const Durability durability : {Durability::Flushed, Durability::Unflushed}) {
        const char *how = durability == Durability::Flushed ? "flushed" : "unflushed";
        QTest::addRow("new page, %s", how) << durability << 0 << newFile;
        QTest::addRow("private page, %s", how) << durability << 0600 << 0600;
        // Tells keeping from creating: under a umask of 022 a fresh file would be 0644 and the
        // group would lose its right to write. The private row does the same in the other
        // direction, where 0644 would open the page to others.
        QTest::addRow("page shared with the group, %s", how) << durability << 0664 << 0664;
        QTest::addRow("page with a new file's mode, %s", how) << durability << newFile << newFile;
    }
}

// A page that is replaced keeps its permissions; a new one gets the umask's.
void TestSalesPage::writeKeepsPermissions()
{
    QFETCH(Durability, durability);
    QFETCH(int, earlier);
    QFETCH(int, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("index.html"));
    if (earlier) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("earlier");
        old.close();
        // The mode is set after creation because the umask cuts down the mode of a file being
        // created but does not affect chmod.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(earlier)), 0);
    }
    QCOMPARE(writePage(path, "page", durability), QString());
    QFile page(path);
    QVERIFY(page.open(QIODevice::ReadOnly));
    QCOMPARE(page.readAll(), QByteArray("page"));
    struct stat written;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &written), 0);
    // st_mode also holds the file's type; the mask leaves the permissions and the three special
    // bits for the comparison.
    QCOMPARE(int(written.st_mode & 07777), expected);
}

void TestSalesPage::writeIntoMissingFolder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gone/index.html"));
    // writePage is expected to report the missing folder and not to create it.
    const QString reason = writePage(path, "page");
    QVERIFY(!reason.isEmpty());
    QVERIFY(!QFile::exists(path));
}

void TestSalesPage::writeLeavesOnlyThePage_data()
{
    QTest::addColumn<Durability>("durability");
    QTest::addColumn<QString>("earlier"); // what has the page's name before: "", "file" or "folder"
    for (const Durability durability : {Durability::Flushed, Durability::Unflushed}) {
        const char *how = durability == Durability::Flushed ? "flushed" : "unflushed";
        for (const char *earlier : {"", "file", "folder"})
            QTest::addRow("%s, %s", *earlier ? earlier : "new page", how) << durability << QString::fromLatin1(earlier);
    }
}

// Whether the page is new, replaces a file or meets a folder of its name
// (which it cannot replace), no temporary file stays beside it, and the
// folder of the name is left as it was.
void TestSalesPage::writeLeavesOnlyThePage()
{
    QFETCH(Durability, durability);
    QFETCH(QString, earlier);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("index.html"));
    if (earlier == QLatin1String("file")) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(5000, 'x'));
    } else if (earlier == QLatin1String("folder")) {
        // The folder is given a subfolder, so it is not empty and its content can be checked
        // afterwards.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("index.html/inside")));
    }
    const QString reason = writePage(path, "page", durability);
    QCOMPARE(reason.isEmpty(), earlier != QLatin1String("folder"));
    // The entry has the same name in all three cases, whether file or folder, so a forgotten
    // temporary file would be a second entry and fail the comparison.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("index.html")});
    if (reason.isEmpty()) {
        QFile page(path);
        QVERIFY(page.open(QIODevice::ReadOnly));
        QCOMPARE(page.readAll(), QByteArray("page"));
    } else {
        QVERIFY(QFileInfo(path + QLatin1String("/inside")).isDir());
    }
}

// A folder without the site gets contents.html and every picture the page
// names, each with its 2x twin where the page offers one.
void TestSalesPage::siteFilesCopiedWhereMissing()
{
    QTemporaryDir dir;
    const SiteCopy copy = copySiteFiles(dir.path());
    QVERIFY2(copy.failedFile.isEmpty(), qPrintable(copy.reason));
    QCOMPARE(copy.copied, filesBelow(dir.path()));
    QVERIFY(copy.copied.contains(QStringLiteral("contents.html")));

    const Fragments f = fragments(OrderKind::SingleUrl);
    const QString page = QString::fromLatin1(f.text1 + f.text2 + f.text5 + f.text7);
    const QRegularExpression picture(QStringLiteral("images/[\\w@.-]+\\.(gif|jpg|png)"));
    QStringList named;
    for (auto it = picture.globalMatch(page); it.hasNext();)
        named << it.next().captured(0);
    QVERIFY(named.size() > 20);
    for (const QString &name : std::as_const(named))
        QVERIFY2(copy.copied.contains(name), qPrintable(name));
    QCOMPARE(describeCopied(copy.copied),
             QStringLiteral("contents.html and %1 pictures in images/").arg(copy.copied.size() - 1));

    // Once there, nothing more is copied.
    const SiteCopy again = copySiteFiles(dir.path());
    QCOMPARE(again.copied, QStringList());
    QCOMPARE(describeCopied(again.copied), QString());
}

// The reseller's own files, and links with a site file's name, stay as they are.
void TestSalesPage::siteFilesNeverReplaced()
{
    QTemporaryDir dir, outside;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("images")));
    const QByteArray own = "the reseller's own header";
    QFile header(dir.filePath(QStringLiteral("images/header-1.gif")));
    QVERIFY(header.open(QIODevice::WriteOnly));
    header.write(own);
    header.close();
    QFile contents(dir.filePath(QStringLiteral("contents.html")));
    QVERIFY(contents.open(QIODevice::WriteOnly));
    contents.write("my list");
    contents.close();
    const QString target = outside.filePath(QStringLiteral("bg.gif"));
    QVERIFY(QFile::link(target, dir.filePath(QStringLiteral("images/bg.gif")))); // dangling

    const SiteCopy copy = copySiteFiles(dir.path());
    QVERIFY2(copy.failedFile.isEmpty(), qPrintable(copy.reason));
    for (const char *kept : {"contents.html", "images/header-1.gif", "images/bg.gif"})
        QVERIFY2(!copy.copied.contains(QLatin1String(kept)), kept);
    QVERIFY(copy.copied.contains(QStringLiteral("images/footer-1.gif")));
    QVERIFY(header.open(QIODevice::ReadOnly));
    QCOMPARE(header.readAll(), own);
    QVERIFY(contents.open(QIODevice::ReadOnly));
    QCOMPARE(contents.readAll(), QByteArray("my list"));
    QVERIFY(!QFileInfo::exists(target));
    QCOMPARE(describeCopied(copy.copied), QStringLiteral("%1 pictures in images/").arg(copy.copied.size()));
}

void TestSalesPage::siteFilesNotIntoMissingFolder()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing"));
    const SiteCopy copy = copySiteFiles(missing);
    QCOMPARE(copy.copied, QStringList());
    QVERIFY(copy.failedFile.isEmpty());
    QVERIFY(!QFileInfo::exists(missing));

    // "images" taken by a file: the copy stops and names what failed.
    QFile blocker(dir.filePath(QStringLiteral("images")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const SiteCopy blocked = copySiteFiles(dir.path());
    QVERIFY(blocked.failedFile.startsWith(dir.filePath(QStringLiteral("images/"))));
    QVERIFY(!blocked.reason.isEmpty());
}

// Each page's links to the product list name the page itself, so the list
// leads back to it whichever page of the folder the buyer came from.
void TestSalesPage::contentsLinksBack_data()
{
    QTest::addColumn<QString>("pageFile");
    QTest::addColumn<QByteArray>("href");
    QTest::newRow("index") << "index.html" << QByteArray("href=\"contents.html?from=index.html\"");
    QTest::newRow("offer") << "offer.html" << QByteArray("href=\"contents.html?from=offer.html\"");
    QTest::newRow("blank and non-ASCII") << QStringLiteral("caf\u00e9 2.html")
                                         << QByteArray("href=\"contents.html?from=caf%C3%A9%202.html\"");
    QTest::newRow("ampersand and hash") << "a&b#c.html" << QByteArray("href=\"contents.html?from=a%26b%23c.html\"");
}

void TestSalesPage::contentsLinksBack()
{
    QFETCH(QString, pageFile);
    QFETCH(QByteArray, href);
    PageOptions options;
    options.pageFile = pageFile;
    for (const OrderKind kind : {OrderKind::SingleUrl, OrderKind::HtmlCode}) {
        const QByteArray page = assemblePage(kind, QStringLiteral("<a href=\"https://p.example/\">Buy</a>"),
                                             QStringLiteral("a@b.example"), options);
        // Two in the page's body, one in the P.S.
        QCOMPARE(page.count(href), 3);
        QCOMPARE(page.count("href=\"contents.html"), 3);
    }
}

// The order code as a browser reads it: what refuses it (with the reason's
// words) and what only asks about the price.
void TestSalesPage::orderCodeRead_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("refusal");  // words of the reason; empty: accepted
    QTest::addColumn<bool>("priceAsked");
    const auto form = [](const QString &inside) {
        return QStringLiteral("<form action=\"https://pay.example/\" method=\"post\">%1<input type=\"submit\"></form>").arg(inside);
    };
    QTest::newRow("link") << "<a href=\"https://pay.example/b\">Buy</a>" << QString() << false;
    QTest::newRow("link, quotes left out") << "<a href=https://pay.example/b>Buy</a>" << QString() << false;
    QTest::newRow("link to mail only") << "<a href=\"mailto:a@b.example\">Buy</a>" << "not an https address" << false;
    QTest::newRow("form at the price") << form("<input type=hidden name=amount value=19.50>") << QString() << false;
    QTest::newRow("form, amount in whole dollars") << form("<input name=\"amount\" value=\"19.5\">") << QString() << false;
    QTest::newRow("form above the price") << form("<input name=\"AMOUNT\" value=\"27.00\">") << QString() << true;
    QTest::newRow("form, no amount given") << form(QString()) << QString() << false;
    QTest::newRow("form in euros") << form("<input name=currency_code value=EUR>") << QString() << true;
    QTest::newRow("form in dollars") << form("<input name=currency_code value=usd>") << QString() << false;
    QTest::newRow("short comments") << "<!--><!---><a href=\"https://p.example/\">Buy</a>" << QString() << false;
    QTest::newRow("comment with tags") << "<!-- <form> --><a href=\"https://p.example/\">Buy</a>" << QString() << false;
    QTest::newRow("comment left open") << "<a href=\"https://p.example/\">Buy</a><!-- x" << "never closed with \"-->\"" << false;
    QTest::newRow("script holding a tag") << "<script>var s = '<form>';</script><a href=\"https://p.example/\">B</a>"
                                          << QString() << false;
    QTest::newRow("script left open") << "<a href=\"https://p.example/\">B</a><script>x()" << "<script> is never closed" << false;
    QTest::newRow("tags crossed") << "<a href=\"https://p.example/\"><b>Buy</a></b>" << "</a> comes where <b>" << false;
    QTest::newRow("end tag alone") << "<a href=\"https://p.example/\">Buy</a></div>" << "</div> closes no open <div>" << false;
    QTest::newRow("void and optional end tags") << "<a href=\"https://p.example/\"><img src=x.gif><br><p>Buy</a>"
                                                << QString() << false;
    QTest::newRow("text only") << "Buy now at https://p.example/" << "holds no link" << false;
    QTest::newRow("empty") << "" << "holds no link" << false;
    QTest::newRow("loopback test server") << "<form action=\"http://127.0.0.1:8080/pay\"></form>" << QString() << false;
    QTest::newRow("http elsewhere") << "<form action=\"http://pay.example/\"></form>" << "not an https address" << false;
}

void TestSalesPage::orderCodeRead()
{
    QFETCH(QString, code);
    QFETCH(QString, refusal);
    QFETCH(bool, priceAsked);
    const OrderCodeCheck check = checkOrderCode(code, 1950);
    if (refusal.isEmpty())
        QVERIFY2(check.refusal.isEmpty(), qPrintable(check.refusal));
    else
        QVERIFY2(check.refusal.contains(refusal), qPrintable(check.refusal));
    QCOMPARE(!check.priceMismatch.isEmpty(), priceAsked);
}

void TestSalesPage::csv_data()
{
    QTest::addColumn<QString>("text");
    // The line of the text on which each record begins, counted from 1; it can run ahead of the
    // record's number.
    QTest::addColumn<QList<int>>("lines");
    QTest::addColumn<QList<QStringList>>("records");
    QTest::addColumn<QString>("error");

    using Records = QList<QStringList>;
    QTest::newRow("plain, LF") << "a,b\n1,2\n" << QList<int>{1, 2} << Records{{"a", "b"}, {"1", "2"}} << QString();
    QTest::newRow("CR LF, no final line end") << "a,b\r\n1,2" << QList<int>{1, 2} << Records{{"a", "b"}, {"1", "2"}}
                                             << QString();
    // If the mark were kept, it would become an invisible part of the first field, and a heading
    // compared with "name" would not match.
    QTest::newRow("byte order mark") << QStringLiteral("\ufeffname\nx") << QList<int>{1, 2} << Records{{"name"}, {"x"}}
                                     << QString();
    QTest::newRow("empty lines skipped") << "a\n\n\r\nb\n" << QList<int>{1, 4} << Records{{"a"}, {"b"}} << QString();
    QTest::newRow("empty fields kept") << "a,,\n" << QList<int>{1} << Records{{"a", "", ""}} << QString();
    QTest::newRow("quoted comma, quote and line break")
        << "\"x,y\",\"say \"\"hi\"\"\",\"two\nlines\"\nnext" << QList<int>{1, 3}
        << Records{{"x,y", "say \"hi\"", "two\nlines"}, {"next"}} << QString();
    // Unlike an empty line, a pair of quotes is a field, so the line is kept as a record with one
    // empty field.
    QTest::newRow("quoted empty field is a record") << "\"\"\n" << QList<int>{1} << Records{{""}} << QString();
    QTest::newRow("blanks kept") << " a , b \n" << QList<int>{1} << Records{{" a ", " b "}} << QString();
    QTest::newRow("unclosed quote") << "a\n\"open,\nmore" << QList<int>() << Records() << "line 2: a field in quotes is not closed";
    QTest::newRow("text after a quote") << "\"a\"b,c" << QList<int>() << Records() << "line 1: text follows the closing quote";
}

void TestSalesPage::csv()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, lines);
    QFETCH(QList<QStringList>, records);
    QFETCH(QString, error);

    QList<CsvRecord> parsed;
    QString reason;
    // The result tells success or failure; the records come back through the second argument and
    // the message through the third.
    QCOMPARE(parseCsv(text, parsed, reason), error.isEmpty());
    // Only the beginning is compared, so the message may go on after the expected part.
    QVERIFY2(reason.startsWith(error), qPrintable(reason));
    // After a refusal the records are not looked at, so the empty lists in those rows are no
    // promise about what parsed holds.
    if (!error.isEmpty())
        return;
    // Line numbers and fields are gathered separately, so that a failure shows which of the two is
    // wrong.
    QList<int> parsedLines;
    QList<QStringList> parsedFields;
    for (const CsvRecord &record : std::as_const(parsed))
        parsedLines << record.line, parsedFields << record.fields;
    QCOMPARE(parsedLines, lines);
    QCOMPARE(parsedFields, records);
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc file is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSalesPage)
#include "tst_salespage.moc"
