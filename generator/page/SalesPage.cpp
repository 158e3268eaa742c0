#include "page/SalesPage.h"

#include "ResaleTerms.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QResource>
#include <QUrl>

#include <QHash>

#include <algorithm>
#include <array>

namespace pagewright {

namespace {

// The fragments are stored uncompressed: this is their bytes in the program,
// not a copy.
QByteArray readFragment(const char *name)
{
    const QResource resource(QStringLiteral(":/fragments/") + QLatin1String(name));
    if (!resource.isValid())
        qFatal("pagewright: fragment %s missing from the resources", name);
    return resource.uncompressedData();
}

} // namespace

Fragments fragments(OrderKind kind)
{
    // Text2 ends and Text5 begins with the junction line of the page's kind.
    // Read once: a batch assembles many pages.
    const auto read = [](bool single) {
        return Fragments{readFragment("Text1.html"),
                         readFragment("Text2.html")
                             + readFragment(single ? "Text2-sl-junction.html" : "Text2-ml-junction.html"),
                         readFragment(single ? "Text5-sl-junction.html" : "Text5-ml-junction.html")
                             + readFragment("Text5.html"),
                         readFragment("Text6.html"), readFragment("Text7.html")};
    };
    if (kind == OrderKind::SingleUrl) {
        static const Fragments single = read(true);
        return single;
    }
    static const Fragments code = read(false);
    return code;
}

QString escapeHtml(const QString &text)
{
    return text.toHtmlEscaped();
}

QString withoutLineBreaks(const QString &text)
{
    QString out = text;
    // Nothing is put in place of a removed break, so "ab\ncd" becomes "abcd". Besides CR and LF
    // this covers vertical tab, form feed, NEL (0x85) and the Unicode line and paragraph
    // separators.
    out.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return u == '\n' || u == '\r' || u == '\v' || u == '\f' || u == 0x85 || u == 0x2028 || u == 0x2029;
    });
    return out;
}

QString fromRawText(const QString &raw)
{
    QString text = raw;
    // Each separator is swapped for exactly one character, so the length and all positions in the
    // text stay the same.
    text.replace(QChar(QChar::ParagraphSeparator), QLatin1Char('\n'));
    text.replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
    return text;
}

QString priceText(int cents)
{
    const QString dollars = QString::number(cents / 100);
    // The remainder is padded on the left: 1905 cents give 19 and 5, shown as 19.05, while 1900
    // shows no decimal part.
    return corvane::resale::currencySymbol
        + (cents % 100 == 0 ? dollars : dollars + QLatin1Char('.') + QString::number(cents % 100).rightJustified(2, u'0'));
}

QString priceProblem(const QString &typed, int &cents)
{
    // Groups 1 and 2 hold the amount when the currency stands in front or is absent, groups 3 and
    // 4 when USD follows; a currency on both sides matches neither form. Six digits at most keep
    // the largest amount, 999999.99, at 99,999,999 cents, well within an int.
    static const QRegularExpression amount(
        QStringLiteral("^\\s*(?:(?:US\\$|\\$|USD)\\s*)?([0-9]{1,6})(?:\\.([0-9]{1,2}))?\\s*$|"
                       "^\\s*([0-9]{1,6})(?:\\.([0-9]{1,2}))?\\s*USD\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = amount.match(typed);
    if (!match.hasMatch()) {
        return QStringLiteral("The price \"%1\" is not an amount in US dollars. Give digits with an optional decimal "
                              "part, such as 19 or 19.50 (a leading US$ may stay).")
            .arg(shownName(typed));
    }
    const bool before = match.hasCaptured(1);
    const QString whole = match.captured(before ? 1 : 3), part = match.captured(before ? 2 : 4);
    // The decimal part is padded on the right: "19.5" gives 1900 + 50 = 1950 cents, where a bare
    // "5" would count as five cents. The amount is stored before the minimum is tested, so it is
    // set even when the price is refused as too low; text that is no amount leaves it untouched.
    cents = whole.toInt() * 100 + (part.isEmpty() ? 0 : part.leftJustified(2, u'0').toInt());
    if (cents < corvane::resale::minimumPriceCents) {
        return QStringLiteral("The price %1 is below the licence's minimum price of %2. The licence allows selling "
                              "the package only at the minimum price or above; a sale below it ends your licence.")
            .arg(priceText(cents), priceText(corvane::resale::minimumPriceCents));
    }
    return {};
}

const QByteArray kPageMarker = "<!-- Page created with Corvane eBook Package Pagewright -->";

bool writtenByPagewright(const QByteArray &start)
{
    return start.startsWith(kPageMarker);
}

namespace {

// A fragment in pieces around its @NAME@ marks: text, mark, text, ... text.
struct Pieces {
    QList<QByteArray> texts; // one more than marks
    QList<QByteArray> marks;
};

Pieces splitMarks(const QByteArray &fragment)
{
    static const QRegularExpression mark(QStringLiteral("@([A-Z_0-9]+)@"));
    Pieces pieces;
    const QString text = QString::fromLatin1(fragment);
    qsizetype from = 0;
    for (QRegularExpressionMatchIterator it = mark.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        pieces.texts << fragment.mid(from, m.capturedStart() - from);
        pieces.marks << m.captured(1).toLatin1();
        from = m.capturedEnd();
    }
    pieces.texts << fragment.mid(from);
    return pieces;
}

// The fragments of a kind in pieces, split once a kind as they are read once.
const std::array<Pieces, 4> &fragmentPieces(OrderKind kind)
{
    const auto split = [](OrderKind k) {
        const Fragments f = fragments(k);
        return std::array<Pieces, 4>{splitMarks(f.text1), splitMarks(f.text2), splitMarks(f.text5),
                                     splitMarks(f.text7)};
    };
    static const std::array<Pieces, 4> single = split(OrderKind::SingleUrl), code = split(OrderKind::HtmlCode);
    return kind == OrderKind::SingleUrl ? single : code;
}

void appendExpanded(QByteArray &page, const Pieces &pieces, const QHash<QByteArray, QByteArray> &values)
{
    for (qsizetype i = 0; i < pieces.texts.size(); ++i) {
        if (i > 0)
            page += values.value(pieces.marks[i - 1]);
        page += pieces.texts[i];
    }
}

QByteArray html(const QString &text)
{
    return escapeHtml(text).toUtf8();
}

QByteArray checkRow(const QString &text)
{
    return "<li><img loading=\"lazy\" src=\"images/checkmark2.gif\" srcset=\"images/checkmark2@2x.png 2x\" width=\"18\" height=\"20\" "
           "alt=\"\"> "
        + html(text) + "</li>";
}

} // namespace

QByteArray assemblePage(OrderKind kind, const QString &order, const QString &email, const QString &price)
{
    PageOptions options;
    options.price = price;
    return assemblePage(kind, order, email, options);
}

QByteArray assemblePage(OrderKind kind, const QString &order, const QString &email, const PageOptions &options)
{
    const Fragments f = fragments(kind);
    const std::array<Pieces, 4> &pieces = fragmentPieces(kind);
    const int cents = options.priceCents > 0 ? options.priceCents : corvane::resale::listPriceCents;
    const QString price = options.price.isEmpty() ? priceText(cents) : options.price;
    QByteArray orderBytes;
    if (kind == OrderKind::SingleUrl) {
        orderBytes = escapeHtml(withoutLineBreaks(order)).toUtf8();
    } else {
        QString code = order;
        code.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        code.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        code.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        orderBytes = code.toUtf8();
    }
    const QByteArray mail = escapeHtml(withoutLineBreaks(email)).toUtf8();

    QHash<QByteArray, QByteArray> values;
    values.insert("PRICE", html(price));
    values.insert("MINIMUM", html(priceText(corvane::resale::minimumPriceCents)));
    values.insert("SAMPLE_SALES", html(priceText(3 * cents)));
    values.insert("CONTENTS",
                  options.pageFile.isEmpty()
                      ? QByteArray("contents.html")
                      : "contents.html?from=" + html(QString::fromLatin1(QUrl::toPercentEncoding(options.pageFile))));
    // The first order button: the reseller's own code, or the order picture
    // linked to the reseller's order link.
    values.insert("ORDER_TOP",
                  kind == OrderKind::SingleUrl
                      ? "<a class=\"order\" href=\"" + orderBytes
                          + "\"><img src=\"images/order2.jpg\" srcset=\"images/order2@2x.jpg 2x\" width=\"248\" "
                            "height=\"55\" alt=\"Order now for "
                          + html(price) + "\"></a>"
                      : orderBytes);
    const int days = options.guaranteeDays;
    if (days > 0) {
        const QString period = QStringLiteral("%1-day").arg(days);
        values.insert("GUARANTEE_ROW", checkRow(QStringLiteral("A %1 money-back guarantee from the seller").arg(period)));
        values.insert("GUARANTEE_NOTE", html(QStringLiteral(" The seller's %1 money-back guarantee below applies.").arg(period)));
        values.insert("GUARANTEE",
                      "<p class=\"center\"><img loading=\"lazy\" src=\"images/guaranteed.jpg\" srcset=\"images/guaranteed@2x.jpg 2x\" "
                      "width=\"133\" height=\"121\" alt=\""
                          + html(QStringLiteral("%1 money-back guarantee").arg(period))
                          + "\"></p>\r\n<p class=\"style10\"><b>The seller's guarantee:</b> "
                          + html(QStringLiteral("if the package is not what you expected, write to the seller at the "
                                                "address below within %1 days of your purchase, and the seller "
                                                "refunds the price you paid.")
                                     .arg(days))
                          + "</p>\r\n");
    } else {
        values.insert("GUARANTEE_ROW", checkRow(QStringLiteral("PDF files that open on any computer, tablet or phone")));
    }
    values.insert("ACCESS",
                  options.downloadPage
                      ? html(QStringLiteral("After your payment the payment service brings you back to this site's "
                                            "download page, where you download the package at once."))
                      : html(QStringLiteral("After your payment the seller sends you the package; if anything is "
                                            "unclear, write to the seller at the address below.")));

    QByteArray page;
    page.reserve(f.text1.size() + f.text2.size() + f.text5.size() + f.text6.size() + f.text7.size()
                 + 2 * orderBytes.size() + 2 * mail.size() + 4096);
    appendExpanded(page, pieces[0], values);
    appendExpanded(page, pieces[1], values);
    page += orderBytes;
    appendExpanded(page, pieces[2], values);
    page += mail;
    page += f.text6;
    page += mail;
    appendExpanded(page, pieces[3], values);
    page += "\r\n";
    return page;
}

QString normalisedPageName(const QString &typed)
{
    QString name = typed.trimmed();
    for (const QLatin1String ending : {QLatin1String(".html"), QLatin1String(".htm")}) {
        if (name.endsWith(ending, Qt::CaseInsensitive)) {
            name.chop(ending.size());
            break;
        }
    }
    return name.trimmed();
}

QString pagePath(const QString &folder, const QString &pageName)
{
    return folder + QDir::separator() + pageName + QLatin1String(".html");
}

QString escapeControls(const QString &text, QChar keep)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // The ranges are tested on UTF-16 units. Surrogates lie in none of them, so characters
        // outside the basic plane pass through whole. A tab comes out as "\x09".
        const bool control = u < 0x20 || (u >= 0x7F && u <= 0x9F);
        const bool bidi = (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F;
        if ((control || bidi) && c != keep) {
            const QString hex = QString::number(uint(u), 16).toUpper();
            out += control ? QLatin1String("\\x") + hex.rightJustified(2, u'0') : QLatin1String("\\u") + hex.rightJustified(4, u'0');
        } else {
            out += c;
        }
    }
    return out;
}

QString shownName(const QString &name, qsizetype shown)
{
    if (name.size() <= shown)
        return escapeControls(name);
    // The cut comes before the escaping, so the limit counts typed characters and the result can
    // be longer than `shown`. arg() works on the suffix alone, which leaves a "%1" inside the name
    // as it is.
    return escapeControls(name.left(shown)) + QStringLiteral("\u2026 (%1 characters)").arg(name.size());
}

QString orderLinkProblem(const QString &link)
{
    // Browsers drop the blanks around an address and the line breaks in it.
    const QString address = withoutLineBreaks(link).trimmed();
    const QUrl url(address, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty()
        && address.startsWith(scheme + QLatin1String("://"), Qt::CaseInsensitive))
        return {};
    // Quotes the link as typed, not the stripped address, so a line break in it shows up as an
    // escape.
    return QStringLiteral("The order link \"%1\" is not a complete web address beginning with http:// or https://. "
                          "On the page it would send buyers to a page that does not exist.")
        .arg(shownName(link));
}

QString emailProblem(const QString &email)
{
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    // indexOf gives -1 for no "@" and 0 for one at the start, so `at > 0` rules out both; the last
    // test looks for a second "@". An empty address fails here too.
    bool ok = at > 0 && at < email.size() - 1 && email.indexOf(QLatin1Char('@'), at + 1) < 0;
    for (const QChar c : email) {
        // isSpace also catches the no-break space, and Other_Format catches invisible characters
        // such as zero-width joiners. Nothing is trimmed beforehand, so a blank at either end is
        // refused.
        if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
            || c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char('?') || c == QLatin1Char('%'))
            ok = false;
    }
    if (ok)
        return {};
    return QStringLiteral("The e-mail address \"%1\" is not one address: it needs one @ with text on both sides, "
                          "and no blanks, line breaks, commas, semicolons, question marks or percent signs.")
        .arg(shownName(email));
}

namespace {

// Names that Windows takes for devices, whatever ending follows them
// ("con.html" is the console); the comparison ignores case and the blanks
// and dots before the first ending.
bool isDeviceName(const QString &pageName)
{
    // Only the part before the first dot counts: "com1 .old.html" gives "com1 ", then "COM1", a
    // device.
    QString base = pageName.section(QLatin1Char('.'), 0, 0);
    while (base.endsWith(QLatin1Char(' ')))
        base.chop(1);
    base = base.toUpper();
    static const QStringList fixed = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                      QStringLiteral("NUL"), QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    if (fixed.contains(base))
        return true;
    // The exact length keeps longer names usable: "COM10" and "Comet" are no devices.
    if (base.size() == 4 && (base.startsWith(QLatin1String("COM")) || base.startsWith(QLatin1String("LPT")))) {
        const char16_t n = base.at(3).unicode();
        return (n >= '0' && n <= '9') || n == 0xB9 || n == 0xB2 || n == 0xB3; // also superscript 1, 2, 3
    }
    return false;
}

} // namespace

QString pageNameProblem(const QString &pageName)
{
    // The characters no file name may hold on the systems a sales site is
    // made on, path separators first among them.
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    QString reason;
    for (const QChar c : pageName) {
        if (forbidden.contains(c)) {
            reason = QStringLiteral("A page name must not contain any of these characters: \\ / : * ? \" < > |");
            break;
        }
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) {
            reason = QStringLiteral("A page name must not contain control characters, such as a tab.");
            break;
        }
        // Characters that reorder or hide what is shown around them would
        // make the file's name read as another one.
        if ((u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F
            || u == 0x061C || c.category() == QChar::Other_Format) {
            reason = QStringLiteral("A page name must not contain characters that change the direction of text or "
                                    "are invisible, such as U+202E.");
            break;
        }
    }
    if (reason.isEmpty() && !pageName.isEmpty()
        && std::all_of(pageName.begin(), pageName.end(), [](QChar c) { return c == u'.' || c.isSpace(); })) {
        reason = QStringLiteral("A page name must hold more than dots and blanks.");
    }
    if (reason.isEmpty() && isDeviceName(pageName)) {
        reason = QStringLiteral("CON, PRN, AUX, NUL, COM0 to COM9 and LPT0 to LPT9 are names of devices on "
                                "Windows, with or without an ending.");
    }
    // The atomic write adds ".XXXXXX" to the file name for its temporary file.
    constexpr qsizetype kMaxFileNameBytes = 255 - 7;
    if (reason.isEmpty() && QFile::encodeName(pageName + QLatin1String(".html")).size() > kMaxFileNameBytes)
        reason = QStringLiteral("The page name is too long for a file name.");
    if (reason.isEmpty())
        return {};
    return QStringLiteral("The page name \"%1\" cannot be used as a file name.\n\n%2").arg(shownName(pageName), reason);
}

} // namespace pagewright
