#include "SalesPage.h"

#include "Logging.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>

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

QByteArray assemblePage(OrderKind kind, const QString &order, const QString &email)
{
    const Fragments f = fragments(kind);
    QByteArray orderBytes;
    if (kind == OrderKind::SingleUrl) {
        orderBytes = toWindows1252(escapeHtml(order));
    } else {
        QString code = order;
        code.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        code.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        orderBytes = toWindows1252(code);
    }
    const QByteArray mail = toWindows1252(escapeHtml(email));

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

QString pageNameProblem(const QString &pageName)
{
    // The characters no file name may hold on the systems a sales site is
    // made on, path separators first among them.
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    for (const QChar c : pageName) {
        if (forbidden.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7F) {
            return QStringLiteral("The page name \"%1\" cannot be used as a file name.\n\n"
                                  "A page name must not contain any of these characters: \\ / : * ? \" < > |")
                .arg(pageName);
        }
    }
    return {};
}

QString writePage(const QString &path, const QByteArray &bytes)
{
    QElapsedTimer timer;
    timer.start();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCDebug(lcWrite) << "cannot open" << path << file.errorString();
        return file.errorString();
    }
    const qint64 written = file.write(bytes);
    if (written != bytes.size()) {
        // A short write sets no error: the disk is full or a size limit was hit.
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
