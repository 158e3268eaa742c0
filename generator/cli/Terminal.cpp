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

// Scripts rely on a page being replaced; --no-clobber keeps an existing file.
Replacer keepOrReplace(bool noClobber, const Reporter &report)
{
    if (!noClobber)
        return {};
    return [report](const QString &path) {
        report({Message::Error, QStringLiteral("Error!"),
                QStringLiteral("The file\n%1\nis already there and is kept (--no-clobber).")
                    .arg(shownName(QDir::toNativeSeparators(path), 4096))});
        return false;
    };
}


// A text file's contents, decoded as UTF-8; false with a message when it
// cannot be read. `what` names the file's role in messages.
bool readTextFile(const QString &fileName, QString &code, const Reporter &report, const QString &what)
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
    QStringDecoder utf8(QStringDecoder::Utf8);
    code = utf8.decode(bytes);
    if (utf8.hasError()) {
        report({Message::Error, QStringLiteral("Error!"),
                      QStringLiteral("The %1 file\n%2\n\nis not UTF-8 text.").arg(what, QDir::toNativeSeparators(fileName))});
        return false;
    }
    return true;
}

} // namespace pagewright
