#include "SalesPage.h"

#include "Logging.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <array>

namespace pagewright {

namespace {

QByteArray readFragment(const char *name)
{
    QFile file(QStringLiteral(":/fragments/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("pagewright: fragment %s missing from the resources", name);
    return file.readAll();
}

// Unicode code points of windows-1252's bytes 0x80 to 0x9F; 0 marks the five
// bytes that the set leaves undefined.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

int windows1252Byte(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return int(c);
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] != 0 && kHighControls[i] == c)
            return int(0x80 + i);
    }
    return -1;
}

} // namespace

Fragments fragments(OrderKind kind)
{
    // Text2 ends and Text5 begins with the junction line of the page's kind.
    const bool single = kind == OrderKind::SingleUrl;
    return {readFragment("Text1.html"),
            readFragment("Text2.html") + readFragment(single ? "Text2-sl-junction.html" : "Text2-ml-junction.html"),
            readFragment(single ? "Text5-sl-junction.html" : "Text5-ml-junction.html") + readFragment("Text5.html"),
            readFragment("Text6.html"),
            readFragment("Text7.html")};
}

QString escapeHtml(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

QByteArray toWindows1252(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        const int byte = windows1252Byte(c);
        if (byte >= 0)
            out += char(byte);
        else
            out += "&#" + QByteArray::number(uint(c)) + ';';
    }
    return out;
}

namespace {

// What reads the characters at a point of order code: HTML (text, attributes,
// comments), a script or a style sheet. References mean something only to HTML.
enum class CodeContext { Html, Script, Style };

bool matchesAt(const QList<uint> &text, qsizetype at, const char *ascii)
{
    for (qsizetype i = 0; ascii[i]; ++i) {
        if (at + i >= text.size())
            return false;
        char32_t c = text[at + i];
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        if (c != char32_t(uchar(ascii[i])))
            return false;
    }
    return true;
}

// A tag name ends at a blank, "/", ">" or the end of the code.
bool endsTagName(const QList<uint> &text, qsizetype at)
{
    if (at >= text.size())
        return true;
    const char32_t c = text[at];
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '/' || c == '>';
}

void appendEscaped(QByteArray &out, char32_t c, CodeContext context)
{
    switch (context) {
    case CodeContext::Html:
        out += "&#" + QByteArray::number(uint(c)) + ';';
        break;
    case CodeContext::Script: {
        // JavaScript reads \uXXXX in strings, identifiers and patterns alike;
        // beyond the BMP it takes the UTF-16 pair.
        const QString units = QString::fromUcs4(&c, 1);
        for (const QChar unit : units)
            out += "\\u" + QByteArray::number(unit.unicode(), 16).toUpper().rightJustified(4, '0');
        break;
    }
    case CodeContext::Style:
        // Six hex digits need no blank after them.
        out += '\\' + QByteArray::number(uint(c), 16).toUpper().rightJustified(6, '0');
        break;
    }
}

} // namespace

QByteArray encodeOrderCode(const QString &code)
{
    const QList<uint> text = code.toUcs4();
    QByteArray out;
    out.reserve(text.size());
    CodeContext context = CodeContext::Html;
    const char *closing = nullptr; // "</script" or "</style" while inside one
    char32_t quote = 0;            // inside a quoted attribute value of a script or style tag
    bool inRawTag = false;         // between "<script" or "<style" and its ">"
    CodeContext afterTag = CodeContext::Html;

    for (qsizetype i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (context == CodeContext::Html && !inRawTag && c == '<') {
            if (matchesAt(text, i, "<!--")) {
                // A comment: copied as it is up to its end, nothing in it starts a script.
                qsizetype end = i + 4;
                while (end < text.size() && !matchesAt(text, end, "-->"))
                    ++end;
                end = std::min(text.size(), end + 3);
                for (; i < end; ++i) {
                    const int byte = windows1252Byte(text[i]);
                    if (byte >= 0)
                        out += char(byte);
                    else
                        appendEscaped(out, text[i], CodeContext::Html);
                }
                --i;
                continue;
            }
            if (matchesAt(text, i, "<script") && endsTagName(text, i + 7)) {
                inRawTag = true, afterTag = CodeContext::Script, closing = "</script";
            } else if (matchesAt(text, i, "<style") && endsTagName(text, i + 6)) {
                inRawTag = true, afterTag = CodeContext::Style, closing = "</style";
            }
        } else if (inRawTag) {
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                inRawTag = false;
                context = afterTag;
                out += '>';
                continue;
            }
        } else if (context != CodeContext::Html && c == '<' && matchesAt(text, i, closing)
                   && endsTagName(text, i + qsizetype(qstrlen(closing)))) {
            context = CodeContext::Html;
        }

        const int byte = windows1252Byte(c);
        if (byte >= 0)
            out += char(byte);
        else
            appendEscaped(out, c, context);
    }
    return out;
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

QByteArray assemblePage(OrderKind kind, const QString &order, const QString &email)
{
    const Fragments f = fragments(kind);
    QByteArray orderBytes;
    if (kind == OrderKind::SingleUrl) {
        orderBytes = toWindows1252(escapeHtml(withoutLineBreaks(order)));
    } else {
        QString code = order;
        code.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        code.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        code.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        orderBytes = encodeOrderCode(code);
    }
    const QByteArray mail = toWindows1252(escapeHtml(withoutLineBreaks(email)));

    QByteArray page;
    page.reserve(f.text1.size() + f.text2.size() + f.text5.size() + f.text7.size() + orderBytes.size()
                 + 2 * mail.size() + 8);
    page += f.text1;
    page += f.text2;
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

QString shownName(const QString &name, qsizetype shown)
{
    if (name.size() <= shown)
        return name;
    return name.left(shown) + QStringLiteral("\u2026 (%1 characters)").arg(name.size());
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

QString writePage(const QString &path, const QByteArray &bytes)
{
    QElapsedTimer timer;
    timer.start();
    // A link with the page's name would have the page written to where it
    // points, which may be outside the chosen folder.
    if (QFileInfo(path).isSymLink()) {
        qCDebug(lcWrite) << "refused link" << path;
        return QStringLiteral("A link with this name is in the folder, and pages are not written through links. "
                              "Remove the link or choose another page name.");
    }
    QSaveFile file(path);
    // Unbuffered: a write that fails must fail here, not in a flush at commit.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        qCDebug(lcWrite) << "cannot open" << path << file.errorString();
        return file.errorString();
    }
    // A short write sets no error; writing the rest again brings out the
    // reason (disk full, file-size limit).
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0)
            break;
        written += n;
    }
    if (written != bytes.size()) {
        const QString reason = file.error() != QFileDevice::NoError
            ? file.errorString()
            : QStringLiteral("Only %1 of %2 bytes could be written; the disk may be full.").arg(written).arg(bytes.size());
        file.cancelWriting();
        qCDebug(lcWrite) << "write failed" << path << reason;
        return reason;
    }
    if (!file.commit()) {
        qCDebug(lcWrite) << "commit failed" << path << file.errorString();
        return file.errorString();
    }
    qCDebug(lcWrite) << "wrote" << bytes.size() << "bytes to" << path << "in" << timer.nsecsElapsed() / 1000 << "us";
    return {};
}

} // namespace pagewright
