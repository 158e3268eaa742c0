/*
 * Runs the page generator from program arguments, without a window. The arguments are parsed into
 * one PageRequest, the order text is taken from an option or read from a file, and generatePage
 * does the checking and writing. It reports through printMessage, so errors and the success
 * message alike go to standard error, while help and version text go to standard output. The exit
 * code tells wrong usage (ExitUsage) from a failed read or page (ExitFailed).
 */
#include "CommandLine.h"

#include "GeneratePage.h"
#include "ProgramFolder.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <cstdio>

namespace pagewright {

namespace {

void printError(const QString &text)
{
    // fputs takes the text as it is, so a percent sign in a file name is not read as a format.
    std::fputs(qUtf8Printable(text), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void printMessage(const Message &message)
{
    printError(message.title + QLatin1Char(' ') + message.text);
}

// Returns the exit code, so that a caller can report and leave in one statement.
int usageError(const QString &text)
{
    printError(QStringLiteral("pagewright: %1\nTry 'pagewright --help' for more information.").arg(text));
    return ExitUsage;
}

// An order code is a few kilobytes of HTML: a file far larger, or a device
// that never ends, is refused before it fills the memory.
constexpr qint64 maxOrderCodeBytes = 16 * 1024 * 1024;

// The order code file's text, decoded as UTF-8; false with a message when it
// cannot be read.
bool readOrderCode(const QString &fileName, QString &code)
{
    QFile file(fileName);
    // The error text is fetched when this is called, not here, so one lambda serves both the
    // failed open and the failed read.
    const auto cannotRead = [&] {
        printMessage({Message::Error, QStringLiteral("Error!"),
                      QStringLiteral("The order code could not be read from the file\n%1\n\n%2")
                          .arg(QDir::toNativeSeparators(fileName), file.errorString())});
        return false;
    };
    if (!file.open(QIODevice::ReadOnly))
        return cannotRead();
    // Read in pieces: a pipe (such as a shell's process substitution) may
    // deliver less than asked for at a time.
    QByteArray bytes;
    while (bytes.size() <= maxOrderCodeBytes) {
        // Asks for at most one byte more than the limit allows. With 10 MB already read, the next
        // request is for 6 MB and one byte. The buffer therefore never passes 16777217 bytes, and
        // that last byte is what tells a file that is too large from one of exactly 16 MB.
        const QByteArray piece = file.read(maxOrderCodeBytes + 1 - bytes.size());
        if (piece.isEmpty())
            break;
        bytes += piece;
    }
    // An empty piece ends the loop both at the end of the file and on a failed read; only the
    // error state tells them apart. Without this test a partly read order would go into the page.
    if (file.error() != QFileDevice::NoError)
        return cannotRead();
    if (bytes.size() > maxOrderCodeBytes) {
        printMessage({Message::Error, QStringLiteral("Error!"),
                      QStringLiteral("The order code file\n%1\n\nis larger than 16 MB; an order code is a few "
                                     "kilobytes of HTML.")
                          .arg(QDir::toNativeSeparators(fileName))});
        return false;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    code = utf8.decode(bytes);
    // The decoder puts replacement characters where bytes are invalid and carries on, so the error
    // can only be asked for afterwards. A Latin-1 file with the single byte E9 before a plain
    // letter ends here. The caller's string is already overwritten by then and must not be used.
    if (utf8.hasError()) {
        printMessage({Message::Error, QStringLiteral("Error!"),
                      QStringLiteral("The order code file\n%1\n\nis not UTF-8 text.").arg(QDir::toNativeSeparators(fileName))});
        return false;
    }
    return true;
}

} // namespace

int runCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes a personalised sales page, as the windows do, without opening them.\n"
        "Give the order link with --single-url, or a file of order-button HTML with --order-code-file.\n"
        "Without arguments the windows open."));
    // Not addHelpOption(): its --help-all would list Qt's own options, which
    // the command line does not take.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays help on commandline options."));
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption singleUrl(QStringLiteral("single-url"), QStringLiteral("The order link: one web address."),
                                       QStringLiteral("URL"));
    const QCommandLineOption codeFile(QStringLiteral("order-code-file"),
                                      QStringLiteral("A file holding the order code (UTF-8 HTML)."), QStringLiteral("FILE"));
    const QCommandLineOption email(QStringLiteral("email"), QStringLiteral("Your e-mail address."),
                                   QStringLiteral("ADDRESS"));
    const QCommandLineOption folder(QStringLiteral("folder"),
                                    QStringLiteral("The folder to save the page in (default: the program's folder)."),
                                    QStringLiteral("DIR"));
    const QCommandLineOption name(QStringLiteral("name"),
                                  QStringLiteral("The page name; \".html\" is added (default: index)."),
                                  QStringLiteral("NAME"), QStringLiteral("index"));
    parser.addOptions({singleUrl, codeFile, email, folder, name});

    // parse() only records a problem, where process() would print and end the program itself; this
    // way the exit code stays with this function.
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    // Help and version are answered before the checks below, so they work without an order. An
    // unknown option beside them is still a usage error, because parsing has failed first.
    if (parser.isSet(help)) {
        std::fputs(qUtf8Printable(parser.helpText()), stdout);
        return ExitOk;
    }
    if (parser.isSet(version)) {
        std::printf("%s %s\n", qUtf8Printable(QCoreApplication::applicationName()),
                    qUtf8Printable(QCoreApplication::applicationVersion()));
        return ExitOk;
    }
    if (!parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    // The two are equal when both options are given or neither is, so this one test refuses both
    // cases.
    if (parser.isSet(singleUrl) == parser.isSet(codeFile))
        return usageError(QStringLiteral("give either --single-url or --order-code-file"));

    // The order stays empty here and is filled in below. A missing --email gives an empty string,
    // which generatePage refuses, so that case ends with ExitFailed and not ExitUsage.
    PageRequest request{parser.isSet(singleUrl) ? OrderKind::SingleUrl : OrderKind::HtmlCode, QString(),
                        parser.value(email),
                        parser.isSet(folder) ? parser.value(folder)
                                             : QDir::toNativeSeparators(corvane::programFolder()),
                        parser.value(name)};
    if (request.kind == OrderKind::SingleUrl)
        request.order = parser.value(singleUrl);
    else if (!readOrderCode(parser.value(codeFile), request.order))
        return ExitFailed;

    return generatePage(request, printMessage) ? ExitOk : ExitFailed;
}

} // namespace pagewright
