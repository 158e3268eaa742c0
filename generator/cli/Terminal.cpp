#include "cli/Terminal.h"

#include "page/SiteFiles.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

namespace pagewright {

namespace {

// An order code is a few kilobytes of HTML and a batch a few kilobytes a
// page: a file far larger, or a device that never ends, is refused before it
// fills the memory.
constexpr qint64 maxOrderCodeBytes = 16 * 1024 * 1024;

} // namespace

// Text on a terminal: control characters of names and paths escaped, only
// the message's own line breaks kept.
void printLine(std::FILE *stream, const QString &text)
{
    std::fputs(qUtf8Printable(escapeControls(text, QLatin1Char('\n'))), stream);
    std::fputc('\n', stream);
    if (stream == stderr)
        std::fflush(stream);
}

void printError(const QString &text)
{
    printLine(stderr, text);
}

QString messageText(const Message &message)
{
    return message.title + QLatin1Char(' ') + message.text;
}

void printMessage(const Message &message)
{
    printError(messageText(message));
}

// A doubtful value is refused unless --force is given; with it, a warning.
Confirmer forceOrRefuse(bool force, const Reporter &report)
{
    return [force, report](const QString &problem) {
        if (force)
            report({Message::Error, QStringLiteral("Warning!"), problem + QLatin1String(" Written as given (--force).")});
        else
            report({Message::Error, QStringLiteral("Error!"), problem + QLatin1String("\n\nGive --force to write the page anyway.")});
        return force;
    };
}

// Scripts rely on a page being replaced; --no-clobber keeps an existing
// file, and a file pagewright did not write is kept unless --force is given.
Replacer keepOrReplace(bool noClobber, bool force, const Reporter &report)
{
    return [noClobber, force, report](const QString &path, bool ours) {
        const QString shown = shownName(QDir::toNativeSeparators(path), 4096);
        if (noClobber) {
            report({Message::Error, QStringLiteral("Error!"),
                    QStringLiteral("The file\n%1\nis already there and is kept (--no-clobber).").arg(shown)});
            return false;
        }
        if (!ours && !force) {
            report({Message::Error, QStringLiteral("Error!"),
                    QStringLiteral("The file\n%1\nis already there and was not written by pagewright, so it is "
                                   "kept.\n\nGive --force to replace it.")
                        .arg(shown)});
            return false;
        }
        return true;
    };
}

namespace {

// Windows-1252's characters at 0x80 to 0x9F (0 where it has none); the rest
// is Latin-1.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

} // namespace

QString decodeText(const QByteArray &bytes, TextEncoding &encoding)
{
    const auto bom16 = [&](const char *bom) { return bytes.startsWith(QByteArray(bom, 2)); };
    if (bom16("\xFF\xFE") || bom16("\xFE\xFF")) {
        QStringDecoder utf16(bom16("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        QString text = utf16.decode(bytes.mid(2));
        encoding = utf16.hasError() ? TextEncoding::Unreadable : TextEncoding::Utf16;
        return text;
    }
    // UTF-16 without its mark: every other byte zero.
    if (bytes.contains('\0')) {
        encoding = TextEncoding::Unreadable;
        return {};
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        encoding = TextEncoding::Utf8;
        return text;
    }
    text.clear();
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        const char16_t c = b >= 0x80 && b <= 0x9F ? kWindows1252High[b - 0x80] : char16_t(b);
        if (c == 0) {
            encoding = TextEncoding::Unreadable;
            return {};
        }
        text += QChar(c);
    }
    encoding = TextEncoding::Windows1252;
    return text;
}

// A text file's contents, decoded as UTF-8; false with a message when it
// cannot be read. `what` names the file's role in messages.
bool readTextFile(const QString &fileName, QString &code, const Reporter &report, const QString &what,
                  TextEncoding *encoding)
{
    QFile file(fileName);
    const auto cannotRead = [&] {
        report({Message::Error, QStringLiteral("Error!"),
                      QStringLiteral("The %1 could not be read from the file\n%2\n\n%3")
                          .arg(what, QDir::toNativeSeparators(fileName), file.errorString())});
        return false;
    };
    if (!file.open(QIODevice::ReadOnly))
        return cannotRead();
    // Read in pieces: a pipe (such as a shell's process substitution) may
    // deliver less than asked for at a time.
    QByteArray bytes;
    while (bytes.size() <= maxOrderCodeBytes) {
        const QByteArray piece = file.read(maxOrderCodeBytes + 1 - bytes.size());
        if (piece.isEmpty())
            break;
        bytes += piece;
    }
    if (file.error() != QFileDevice::NoError)
        return cannotRead();
    if (bytes.size() > maxOrderCodeBytes) {
        report({Message::Error, QStringLiteral("Error!"),
                      QStringLiteral("The %1 file\n%2\n\nis larger than 16 MB; an order code is a few "
                                     "kilobytes of HTML, a batch a few kilobytes a page.")
                          .arg(what, QDir::toNativeSeparators(fileName))});
        return false;
    }
    TextEncoding found = TextEncoding::Utf8;
    code = decodeText(bytes, found);
    if (found == TextEncoding::Unreadable || (found == TextEncoding::Windows1252 && !encoding)) {
        report({Message::Error, QStringLiteral("Error!"),
                      QStringLiteral("The %1 file\n%2\n\nis not UTF-8 text.").arg(what, QDir::toNativeSeparators(fileName))});
        return false;
    }
    if (encoding)
        *encoding = found;
    return true;
}

} // namespace pagewright
