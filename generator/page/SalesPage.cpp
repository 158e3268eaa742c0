#include "page/SalesPage.h"

#include "ResaleTerms.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QResource>
#include <QUrl>

#include <algorithm>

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
    out.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return u == '\n' || u == '\r' || u == '\v' || u == '\f' || u == 0x85 || u == 0x2028 || u == 0x2029;
    });
    return out;
}

QString fromRawText(const QString &raw)
{
    QString text = raw;
    text.replace(QChar(QChar::ParagraphSeparator), QLatin1Char('\n'));
    text.replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
    return text;
}

QString priceText(int cents)
{
    const QString dollars = QString::number(cents / 100);
    return corvane::resale::currencySymbol
        + (cents % 100 == 0 ? dollars : dollars + QLatin1Char('.') + QString::number(cents % 100).rightJustified(2, u'0'));
}

QString priceProblem(const QString &typed, int &cents)
{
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
    cents = whole.toInt() * 100 + (part.isEmpty() ? 0 : part.leftJustified(2, u'0').toInt());
    if (cents < corvane::resale::minimumPriceCents) {
        return QStringLiteral("The price %1 is below the licence's minimum price of %2. The licence allows selling "
                              "the package only at the minimum price or above; a sale below it ends your licence.")
            .arg(priceText(cents), priceText(corvane::resale::minimumPriceCents));
    }
    return {};
}

namespace {

// Text2 in pieces around the price marks it holds, found once a kind, as
// the fragments are read once.
const QList<QByteArray> &text2Pieces(OrderKind kind)
{
    const auto split = [](OrderKind k) {
        static const QByteArray mark = "@PRICE@";
        const QByteArray text2 = fragments(k).text2;
        QList<QByteArray> pieces;
        qsizetype from = 0;
        for (qsizetype at = text2.indexOf(mark); at >= 0; at = text2.indexOf(mark, from)) {
            pieces << text2.mid(from, at - from);
            from = at + mark.size();
        }
        pieces << text2.mid(from);
        return pieces;
    };
    static const QList<QByteArray> single = split(OrderKind::SingleUrl), code = split(OrderKind::HtmlCode);
    return kind == OrderKind::SingleUrl ? single : code;
}

} // namespace

QByteArray assemblePage(OrderKind kind, const QString &order, const QString &email, const QString &price)
{
    const Fragments f = fragments(kind);
    const QList<QByteArray> &text2 = text2Pieces(kind);
    const QByteArray shownPrice =
        escapeHtml(price.isEmpty() ? priceText(corvane::resale::listPriceCents) : price).toUtf8();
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

    QByteArray page;
    page.reserve(f.text1.size() + f.text2.size() + (text2.size() - 1) * shownPrice.size() + f.text5.size()
                 + f.text6.size() + f.text7.size() + orderBytes.size() + 2 * mail.size() + 2);
    page += f.text1;
    for (qsizetype i = 0; i < text2.size(); ++i) {
        if (i > 0)
            page += shownPrice;
        page += text2[i];
    }
    page += orderBytes;
    page += f.text5;
    page += mail;
    page += f.text6;
    page += mail;
    page += f.text7;
    page += "\r\n";
    return page;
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
    return QStringLiteral("The order link \"%1\" is not a complete web address beginning with http:// or https://. "
                          "On the page it would send buyers to a page that does not exist.")
        .arg(shownName(link));
}

QString emailProblem(const QString &email)
{
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    bool ok = at > 0 && at < email.size() - 1 && email.indexOf(QLatin1Char('@'), at + 1) < 0;
    for (const QChar c : email) {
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
    QString base = pageName.section(QLatin1Char('.'), 0, 0);
    while (base.endsWith(QLatin1Char(' ')))
        base.chop(1);
    base = base.toUpper();
    static const QStringList fixed = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                      QStringLiteral("NUL"), QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    if (fixed.contains(base))
        return true;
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
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            reason = QStringLiteral("A page name must not contain control characters, such as a tab.");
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
