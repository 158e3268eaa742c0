#include "cli/CommandLine.h"

#include "cli/Csv.h"
#include "page/PageGenerator.h"
#include "ResaleTerms.h"
#include "page/SiteFiles.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cstdio>

namespace pagewright {

namespace {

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

int usageError(const QString &text)
{
    printError(QStringLiteral("pagewright: %1\nTry 'pagewright --help' for more information.").arg(text));
    return ExitUsage;
}

// An order code is a few kilobytes of HTML and a batch a few kilobytes a
// page: a file far larger, or a device that never ends, is refused before it
// fills the memory.
constexpr qint64 maxOrderCodeBytes = 16 * 1024 * 1024;

// A text file's contents, decoded as UTF-8; false with a message when it
// cannot be read. `what` names the file's role in messages.
bool readTextFile(const QString &fileName, QString &code, const Reporter &report,
                  const QString &what = QStringLiteral("order code"))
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

// The columns a batch file's header may name; blanks, "-" and "_" and case
// do not count ("Single URL", "e-mail").
enum class Column { Name, Url, CodeFile, Email, Folder, Price };

bool columnNamed(QString header, Column &column)
{
    header = header.toLower();
    header.remove(QLatin1Char(' ')).remove(QLatin1Char('-')).remove(QLatin1Char('_'));
    static const QList<std::pair<QString, Column>> names = {
        {QStringLiteral("name"), Column::Name},          {QStringLiteral("pagename"), Column::Name},
        {QStringLiteral("singleurl"), Column::Url},      {QStringLiteral("orderlink"), Column::Url},
        {QStringLiteral("ordercodefile"), Column::CodeFile}, {QStringLiteral("email"), Column::Email},
        {QStringLiteral("folder"), Column::Folder},      {QStringLiteral("price"), Column::Price},
    };
    for (const auto &[name, c] : names) {
        if (header == name) {
            column = c;
            return true;
        }
    }
    return false;
}

// --batch FILE: one page a row, each through the same checks and writer as a
// single page, each reported on a line of its own on standard output.
int runBatch(const QString &fileName, const QString &folderOption, const QString &priceOption, bool force,
             bool noClobber)
{
    QString text;
    if (!readTextFile(fileName, text, printMessage, QStringLiteral("batch")))
        return ExitFailed;
    QList<CsvRecord> records;
    QString error;
    // Many spreadsheets save "CSV" with semicolons: the header line tells.
    const QString headerLine = text.section(QLatin1Char('\n'), 0, 0);
    const QChar separator = !headerLine.contains(QLatin1Char(',')) && headerLine.contains(QLatin1Char(';'))
        ? QLatin1Char(';')
        : QLatin1Char(',');
    if (!parseCsv(text, records, error, separator)) {
        printError(QStringLiteral("Error! The batch file %1 cannot be read: %2.").arg(QDir::toNativeSeparators(fileName), error));
        return ExitFailed;
    }
    const QString usage = QStringLiteral("Its first line names the columns: name, single-url or order-code-file "
                                         "(or both), email, and optionally folder and price.");
    if (records.isEmpty()) {
        printError(QStringLiteral("Error! The batch file %1 is empty. %2").arg(QDir::toNativeSeparators(fileName), usage));
        return ExitFailed;
    }
    QHash<Column, qsizetype> columns;
    const QStringList header = records.takeFirst().fields;
    QStringList ignored;
    for (qsizetype i = 0; i < header.size(); ++i) {
        Column column = Column::Name;
        if (!columnNamed(header[i], column)) {
            // A product list may carry columns of its own.
            ignored << QLatin1Char('"') + shownName(header[i]) + QLatin1Char('"');
            continue;
        }
        if (columns.contains(column)) {
            printError(QStringLiteral("Error! The batch file's column \"%1\" is named twice. %2").arg(shownName(header[i]), usage));
            return ExitFailed;
        }
        columns.insert(column, i);
    }
    if (!ignored.isEmpty()) {
        printError(QStringLiteral("Warning! The batch file's column%1 %2 %3 not known and ignored.")
                       .arg(ignored.size() == 1 ? QString() : QStringLiteral("s"), ignored.join(QLatin1String(", ")),
                            ignored.size() == 1 ? QStringLiteral("is") : QStringLiteral("are")));
    }
    QStringList missing;
    if (!columns.contains(Column::Name))
        missing << QStringLiteral("\"name\"");
    if (!columns.contains(Column::Url) && !columns.contains(Column::CodeFile))
        missing << QStringLiteral("\"single-url\" or \"order-code-file\"");
    if (!columns.contains(Column::Email))
        missing << QStringLiteral("\"email\"");
    if (!missing.isEmpty()) {
        printError(QStringLiteral("Error! The batch file lacks the column %1. %2").arg(missing.join(QLatin1String(" and ")), usage));
        return ExitFailed;
    }

    // Files and folders named in the batch are found from the batch file's folder.
    const QDir base = QFileInfo(fileName).absoluteDir();
    QStringList messages;
    const Reporter collect = [&messages](const Message &message) { messages << messageText(message); };
    // Each page is replaced in one step, without waiting for the disk page by page.
    PageGenerator generator(collect, forceOrRefuse(force, collect), Durability::Unflushed, keepOrReplace(noClobber, collect));
    int written = 0;
    // Pages written so far, by folder and name as a case-blind file system
    // sees them, with the line that wrote each.
    QHash<QString, int> pagesWritten;
    for (const CsvRecord &record : std::as_const(records)) {
        messages.clear();
        const auto cell = [&](Column column) {
            return columns.contains(column) ? record.fields.value(columns.value(column)) : QString();
        };
        const QString name = cell(Column::Name);
        bool ok = false;
        if (record.fields.size() != header.size()) {
            messages << QStringLiteral("Error! The row has %1 field%2; the header names %3 columns.")
                            .arg(record.fields.size())
                            .arg(record.fields.size() == 1 ? QString() : QStringLiteral("s"))
                            .arg(header.size());
        } else if (!cell(Column::Url).isEmpty() && !cell(Column::CodeFile).isEmpty()) {
            messages << QStringLiteral("Error! The row gives both an order link and an order code file; give one.");
        } else {
            PageRequest request{cell(Column::CodeFile).isEmpty() ? OrderKind::SingleUrl : OrderKind::HtmlCode,
                                cell(Column::Url), cell(Column::Email), folderOption, name,
                                cell(Column::Price).isEmpty() ? priceOption : cell(Column::Price)};
            if (!cell(Column::Folder).isEmpty())
                request.folder = QDir::toNativeSeparators(base.filePath(cell(Column::Folder)));
            const QString key = QDir::cleanPath(QDir::fromNativeSeparators(request.folder)) + QLatin1Char('/')
                                + withoutLineBreaks(name).toCaseFolded();
            if (const int earlier = pagesWritten.value(key); earlier > 0) {
                messages << QStringLiteral("Error! The page name \"%1\" is already used by line %2 of this batch; "
                                           "the page of line %2 is kept.")
                                .arg(shownName(name))
                                .arg(earlier);
            } else if (request.kind == OrderKind::SingleUrl
                       || readTextFile(base.filePath(cell(Column::CodeFile)), request.order, collect)) {
                ok = generator.generate(request);
                if (ok)
                    pagesWritten.insert(key, record.line);
            }
        }
        written += ok;
        for (QString &message : messages)
            message = message.simplified();
        printLine(stdout, QStringLiteral("line %1 (%2): %3").arg(record.line).arg(shownName(name), messages.join(u' ')));
    }
    printError(QStringLiteral("%1 of %2 pages written.").arg(written).arg(records.size()));
    return written == records.size() && !records.isEmpty() ? ExitOk : ExitFailed;
}

} // namespace

int runCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes a personalised sales page, as the windows do, without opening them.\n"
        "Give the order link with --single-url, or a file of order-button HTML with --order-code-file;\n"
        "or many pages at once with --batch.\n"
        "The site's pictures and product list are copied beside the page where they are missing.\n"
        "Without arguments the windows open."));
    // Not addHelpOption(): its --help-all would list Qt's own options, which
    // the command line does not take.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays help on commandline options."));
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption singleUrl(QStringLiteral("single-url"),
                                       QStringLiteral("The order link: one web address (http or https)."),
                                       QStringLiteral("URL"));
    const QCommandLineOption codeFile(QStringLiteral("order-code-file"),
                                      QStringLiteral("A file holding the order code (UTF-8 HTML)."), QStringLiteral("FILE"));
    const QCommandLineOption email(QStringLiteral("email"), QStringLiteral("Your e-mail address."),
                                   QStringLiteral("ADDRESS"));
    const QCommandLineOption folder(
        QStringLiteral("folder"),
        QStringLiteral("The folder to save the page in (default: \"Sales Page\" in your documents folder)."),
        QStringLiteral("DIR"));
    const QCommandLineOption name(QStringLiteral("name"),
                                  QStringLiteral("The page name; \".html\" is added (default: index)."),
                                  QStringLiteral("NAME"), QStringLiteral("index"));
    const QCommandLineOption force(QStringLiteral("force"),
                                   QStringLiteral("Write the page even if the order link is no web address or the "
                                                  "e-mail address is not one address."));
    const QCommandLineOption batch(QStringLiteral("batch"),
                                   QStringLiteral("Write one page for each row of a CSV file whose header names the "
                                                  "columns name, single-url or order-code-file, email (and "
                                                  "optionally folder). One report line a row on standard output."),
                                   QStringLiteral("FILE"));
    const QCommandLineOption price(
        QStringLiteral("price"),
        QStringLiteral("Your price in US dollars, such as 19.50 (default: the list price, %1); not below the "
                       "licence's minimum price, %2.")
            .arg(priceText(corvane::resale::listPriceCents), priceText(corvane::resale::minimumPriceCents)),
        QStringLiteral("AMOUNT"));
    const QCommandLineOption noClobber(QStringLiteral("no-clobber"),
                                       QStringLiteral("Keep an existing file of the page's name: write nothing."));
    parser.addOptions({singleUrl, codeFile, email, folder, name, price, force, noClobber, batch});

    if (!parser.parse(arguments))
        return usageError(parser.errorText());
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
    const QString folderValue = parser.isSet(folder) ? parser.value(folder) : QDir::toNativeSeparators(defaultFolder());
    if (parser.isSet(batch)) {
        for (const QCommandLineOption *single : {&singleUrl, &codeFile, &email, &name}) {
            if (parser.isSet(*single))
                return usageError(QStringLiteral("--%1 is a column of the batch file, not an option beside --batch")
                                      .arg(single->names().constLast()));
        }
        // Absolute once, not again for each page.
        const QString batchFolder = folderValue.isEmpty() ? folderValue : QFileInfo(folderValue).absoluteFilePath();
        return runBatch(parser.value(batch), QDir::toNativeSeparators(batchFolder), parser.value(price),
                        parser.isSet(force), parser.isSet(noClobber));
    }
    if (parser.isSet(singleUrl) == parser.isSet(codeFile))
        return usageError(QStringLiteral("give either --single-url or --order-code-file"));

    PageRequest request{parser.isSet(singleUrl) ? OrderKind::SingleUrl : OrderKind::HtmlCode, QString(),
                        parser.value(email), folderValue, parser.value(name), parser.value(price)};
    // Name what is missing, as the windows show the empty field.
    QStringList missing;
    if (parser.isSet(singleUrl) && withoutLineBreaks(parser.value(singleUrl)).isEmpty())
        missing << QStringLiteral("--single-url URL");
    if (withoutLineBreaks(request.email).isEmpty())
        missing << QStringLiteral("--email ADDRESS");
    if (withoutLineBreaks(request.pageName).isEmpty())
        missing << QStringLiteral("--name NAME");
    if (!missing.isEmpty()) {
        printError(QStringLiteral("Error! Please complete all fields!\nMissing: %1.").arg(missing.join(QLatin1String(", "))));
        return ExitFailed;
    }
    if (request.kind == OrderKind::SingleUrl)
        request.order = parser.value(singleUrl);
    else if (!readTextFile(parser.value(codeFile), request.order, printMessage))
        return ExitFailed;

    PageGenerator generator(printMessage, forceOrRefuse(parser.isSet(force), printMessage), Durability::Flushed,
                            keepOrReplace(parser.isSet(noClobber), printMessage));
    return generator.generate(request) ? ExitOk : ExitFailed;
}

} // namespace pagewright
