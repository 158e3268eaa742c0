#include "cli/Batch.h"

#include "cli/CommandLine.h"
#include "cli/Csv.h"
#include "cli/Terminal.h"
#include "page/PageGenerator.h"
#include "page/Folder.h"
#include "page/OrderCode.h"
#include "page/SiteFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <cstring>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pagewright {

namespace {

// The columns a batch file's header may name; blanks, "-" and "_" and case
// do not count ("Single URL", "e-mail").
enum class Column { Name, Url, CodeFile, Email, Folder, Price, Guarantee, Download };

bool columnNamed(QString header, Column &column)
{
    header = header.toLower();
    header.remove(QLatin1Char(' ')).remove(QLatin1Char('-')).remove(QLatin1Char('_'));
    static const QList<std::pair<QString, Column>> names = {
        {QStringLiteral("name"), Column::Name},          {QStringLiteral("pagename"), Column::Name},
        {QStringLiteral("singleurl"), Column::Url},      {QStringLiteral("orderlink"), Column::Url},
        {QStringLiteral("ordercodefile"), Column::CodeFile}, {QStringLiteral("email"), Column::Email},
        {QStringLiteral("folder"), Column::Folder},      {QStringLiteral("price"), Column::Price},
        {QStringLiteral("guarantee"), Column::Guarantee}, {QStringLiteral("download"), Column::Download},
    };
    for (const auto &[name, c] : names) {
        if (header == name) {
            column = c;
            return true;
        }
    }
    return false;
}

} // namespace

// --batch FILE: one page a row, each through the same checks and writer as a
// single page, each reported on a line of its own on standard output.
int runBatch(const QString &fileName, const BatchOptions &options)
{
    QString text;
    TextEncoding encoding = TextEncoding::Utf8;
    if (!readTextFile(fileName, text, printMessage, QStringLiteral("batch"), &encoding))
        return ExitFailed;
    if (encoding == TextEncoding::Windows1252) {
        printError(QStringLiteral("Note: the batch file %1 is not UTF-8 text; it is read as Windows-1252 (Western "
                                  "European), as spreadsheets save it.")
                       .arg(QDir::toNativeSeparators(fileName)));
    }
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
                                         "(or both), email, and optionally folder, price, guarantee and download.");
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

    // Files and folders named in the batch are found from the batch file's
    // folder, which is held open for the whole batch, as is every folder a
    // row names: a folder replaced by a link meanwhile is not followed.
    const QDir base = QFileInfo(fileName).absoluteDir();
    QString reason;
    const FolderHandle baseFolder = openFolder(base.path(), reason);
    if (!baseFolder.isOpen()) {
        printError(QStringLiteral("Error! The batch file's folder %1 cannot be opened: %2")
                       .arg(QDir::toNativeSeparators(base.path()), reason));
        return ExitFailed;
    }
    std::map<QString, FolderHandle> folders; // by the row's folder as written, "" for the default
    QStringList messages;
    const Reporter collect = [&messages](const Message &message) { messages << messageText(message); };
    // Each page is replaced in one step, without waiting for the disk page by page.
    PageGenerator generator(collect, forceOrRefuse(options.force, collect), Durability::Unflushed,
                            keepOrReplace(options.noClobber, options.force, collect));
    const QString outsideHint = QStringLiteral("Give --allow-outside to let the batch reach there.");
    // The folder a row names, opened once for the batch; -1 with a message.
    const auto folderOf = [&](const QString &named) -> int {
        auto found = folders.find(named);
        if (found != folders.end())
            return found->second.fd();
        FolderHandle handle;
        QString why;
        if (named.isEmpty()) {
            if (!QFileInfo(options.folder).isDir() && QDir::cleanPath(QDir::fromNativeSeparators(options.folder)) == defaultFolder())
                QDir().mkpath(options.folder);
            handle = openFolder(options.folder, why);
        } else if (options.allowOutside) {
            handle = openFolder(base.filePath(named), why);
        } else {
            handle = FolderHandle(openBeneath(baseFolder.fd(), QDir::fromNativeSeparators(named), true, why));
            if (!handle.isOpen())
                why += QLatin1String(". ") + outsideHint;
        }
        if (!handle.isOpen()) {
            messages << QStringLiteral("Error! The folder \"%1\" cannot be used: %2.").arg(shownName(named), why);
            return -1;
        }
        return folders.emplace(named, std::move(handle)).first->second.fd();
    };
    // The order code file a row names: text that reads as HTML.
    const auto readCode = [&](const QString &named, QString &code) {
        QString why;
        int fd = options.allowOutside
            ? ::open(QFile::encodeName(base.filePath(named)).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)
            : openBeneath(baseFolder.fd(), QDir::fromNativeSeparators(named), false, why);
        // A device or pipe would never end or never answer.
        if (struct stat info; fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
            ::close(fd);
            fd = -1;
            why = QStringLiteral("it is no regular file");
        }
        if (fd < 0) {
            if (why.isEmpty())
                why = QString::fromLocal8Bit(std::strerror(errno));
            messages << QStringLiteral("Error! The order code file \"%1\" cannot be read: %2.%3")
                            .arg(shownName(named), why, options.allowOutside ? QString() : QLatin1Char(' ') + outsideHint);
            return false;
        }
        constexpr qint64 limit = 1024 * 1024;
        const QByteArray bytes = readAllFrom(fd, limit, why);
        TextEncoding found = TextEncoding::Utf8;
        code = decodeText(bytes, found);
        if (why.isEmpty() && bytes.size() > limit)
            why = QStringLiteral("it is larger than 1 MB, and an order code is a few kilobytes of HTML");
        if (why.isEmpty() && found == TextEncoding::Unreadable)
            why = QStringLiteral("it is not text");
        if (why.isEmpty())
            why = htmlTextProblem(code);
        if (!why.isEmpty()) {
            messages << QStringLiteral("Error! The order code file \"%1\" is refused: %2.").arg(shownName(named), why);
            return false;
        }
        return true;
    };
    int written = 0;
    // Pages written so far, by folder and name as a case-blind file system
    // sees them, with the line that wrote each.
    QHash<QString, int> pagesWritten;
    for (const CsvRecord &record : std::as_const(records)) {
        messages.clear();
        // A spreadsheet may leave out empty columns at the end of a row.
        QStringList fields = record.fields;
        while (fields.size() < header.size())
            fields << QString();
        const auto cell = [&](Column column) {
            return columns.contains(column) ? fields.value(columns.value(column)) : QString();
        };
        const QString name = cell(Column::Name);
        bool ok = false;
        int guaranteeDays = options.guaranteeDays;
        bool guaranteeOk = true;
        if (!cell(Column::Guarantee).trimmed().isEmpty()) {
            guaranteeDays = cell(Column::Guarantee).trimmed().toInt(&guaranteeOk);
            guaranteeOk = guaranteeOk && guaranteeDays >= 0 && guaranteeDays <= 365;
        }
        if (record.fields.size() > header.size()) {
            messages << QStringLiteral("Error! The row has %1 fields; the header names %2 columns.")
                            .arg(record.fields.size())
                            .arg(header.size());
        } else if (!cell(Column::Url).isEmpty() && !cell(Column::CodeFile).isEmpty()) {
            messages << QStringLiteral("Error! The row gives both an order link and an order code file; give one.");
        } else if (!guaranteeOk) {
            messages << QStringLiteral("Error! The guarantee \"%1\" is not a number of days from 0 (none) to 365.")
                            .arg(shownName(cell(Column::Guarantee)));
        } else {
            QString price = cell(Column::Price).isEmpty() ? options.price : cell(Column::Price);
            // A semicolon file comes from a spreadsheet that writes "19,50".
            if (separator == u';' && !cell(Column::Price).isEmpty())
                price.replace(QLatin1Char(','), QLatin1Char('.'));
            PageRequest request{cell(Column::CodeFile).isEmpty() ? OrderKind::SingleUrl : OrderKind::HtmlCode,
                                cell(Column::Url), cell(Column::Email), options.folder, name, price};
            request.guaranteeDays = guaranteeDays;
            request.download = cell(Column::Download).isEmpty() ? options.download : cell(Column::Download);
            const QString named = cell(Column::Folder);
            if (!named.isEmpty())
                request.folder = QDir::toNativeSeparators(base.filePath(named));
            const QString key = QDir::cleanPath(QDir::fromNativeSeparators(request.folder)) + QLatin1Char('/')
                                + normalisedPageName(withoutLineBreaks(name)).toCaseFolded();
            if (const int earlier = pagesWritten.value(key); earlier > 0) {
                messages << QStringLiteral("Error! The page name \"%1\" is already used by line %2 of this batch; "
                                           "the page of line %2 is kept.")
                                .arg(shownName(name))
                                .arg(earlier);
            } else if (request.kind == OrderKind::SingleUrl || readCode(cell(Column::CodeFile), request.order)) {
                // Only a row that could be written needs its folder.
                if (withoutLineBreaks(name).isEmpty() || withoutLineBreaks(cell(Column::Email)).isEmpty()
                    || (request.kind == OrderKind::SingleUrl && withoutLineBreaks(request.order).isEmpty())
                    || (request.folderFd = folderOf(named)) >= 0) {
                    ok = generator.generate(request);
                    if (ok)
                        pagesWritten.insert(key, record.line);
                }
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

} // namespace pagewright
