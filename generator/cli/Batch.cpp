/*
 * Turns the rows of a CSV file into pages. The header is matched to known columns first, and a
 * fault there ends the run before a page is written. Then each usable row becomes a PageRequest
 * for one PageGenerator shared by the whole run, so folders already supplied with the site's files
 * are remembered between rows. Messages gather in a list that is emptied for each row and printed
 * as that row's line, and a failed row does not stop the ones after it.
 */
#include "cli/Batch.h"

#include "cli/CommandLine.h"
#include "cli/Csv.h"
#include "cli/Terminal.h"
#include "page/PageGenerator.h"
#include "page/SiteFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace pagewright {

namespace {

// The columns a batch file's header may name; blanks, "-" and "_" and case
// do not count ("Single URL", "e-mail").
enum class Column { Name, Url, CodeFile, Email, Folder, Price };

// Takes the header by value because it is normalised in place: "Single URL" becomes "singleurl".
// On false, `column` is left as it was.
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

} // namespace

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
    // A comma anywhere in the header wins: "name;email" is split at semicolons, "name,email;x" at
    // commas.
    const QChar separator = !headerLine.contains(QLatin1Char(',')) && headerLine.contains(QLatin1Char(';'))
        ? QLatin1Char(';')
        : QLatin1Char(',');
    if (!parseCsv(text, records, error, separator)) {
        printError(QStringLiteral("Error! The batch file %1 cannot be read: %2.").arg(QDir::toNativeSeparators(fileName), error));
        return ExitFailed;
    }
    const QString usage = QStringLiteral("Its first line names the columns: name, single-url or order-code-file "
                                         "(or both), email, and optionally folder and price.");
    // The parser drops blank lines, so a file of nothing else also counts as empty.
    if (records.isEmpty()) {
        printError(QStringLiteral("Error! The batch file %1 is empty. %2").arg(QDir::toNativeSeparators(fileName), usage));
        return ExitFailed;
    }
    QHash<Column, qsizetype> columns;
    // Taking the header out leaves one record for each page, which the totals at the end rely on.
    const QStringList header = records.takeFirst().fields;
    QStringList ignored;
    for (qsizetype i = 0; i < header.size(); ++i) {
        Column column = Column::Name;
        if (!columnNamed(header[i], column)) {
            // A product list may carry columns of its own.
            ignored << QLatin1Char('"') + shownName(header[i]) + QLatin1Char('"');
            continue;
        }
        // Two spellings of one column clash as well: "name" and "Page Name" both map to
        // Column::Name.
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
    // Gathered before reporting, so one run names every column that is lacking.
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
    // Holds the list by reference, so the generator and the two answer functions built with it
    // report into the row being handled.
    const Reporter collect = [&messages](const Message &message) { messages << messageText(message); };
    // Each page is replaced in one step, without waiting for the disk page by page.
    PageGenerator generator(collect, forceOrRefuse(force, collect), Durability::Unflushed, keepOrReplace(noClobber, collect));
    int written = 0;
    // Pages written so far, by folder and name as a case-blind file system
    // sees them, with the line that wrote each.
    QHash<QString, int> pagesWritten;
    for (const CsvRecord &record : std::as_const(records)) {
        messages.clear();
        // The contains() test matters: value() on an absent column would give 0 and so read the
        // first field. An absent column reads as an empty cell.
        const auto cell = [&](Column column) {
            return columns.contains(column) ? record.fields.value(columns.value(column)) : QString();
        };
        const QString name = cell(Column::Name);
        bool ok = false;
        // A row of another length may have its values shifted, as when an unquoted comma splits
        // one field in two, so it is refused rather than guessed at.
        if (record.fields.size() != header.size()) {
            messages << QStringLiteral("Error! The row has %1 field%2; the header names %3 columns.")
                            .arg(record.fields.size())
                            .arg(record.fields.size() == 1 ? QString() : QStringLiteral("s"))
                            .arg(header.size());
        } else if (!cell(Column::Url).isEmpty() && !cell(Column::CodeFile).isEmpty()) {
            messages << QStringLiteral("Error! The row gives both an order link and an order code file; give one.");
        } else {
            // With neither a link nor a code file the kind is SingleUrl with an empty order, which
            // generate() refuses as an incomplete field. A price in the row goes before --price.
            PageRequest request{cell(Column::CodeFile).isEmpty() ? OrderKind::SingleUrl : OrderKind::HtmlCode,
                                cell(Column::Url), cell(Column::Email), folderOption, name,
                                cell(Column::Price).isEmpty() ? priceOption : cell(Column::Price)};
            // filePath() leaves an absolute folder as it is. A row without a folder keeps the one
            // given for the whole run.
            if (!cell(Column::Folder).isEmpty())
                request.folder = QDir::toNativeSeparators(base.filePath(cell(Column::Folder)));
            // Built from the same cleaned folder and name that generate() uses, with the name
            // case-folded: "/srv/shop/" and "Index" give "/srv/shop/index".
            const QString key = QDir::cleanPath(QDir::fromNativeSeparators(request.folder)) + QLatin1Char('/')
                                + withoutLineBreaks(name).toCaseFolded();
            // An unknown key gives 0, and lines count from 1, so a positive number means the name
            // is taken.
            if (const int earlier = pagesWritten.value(key); earlier > 0) {
                messages << QStringLiteral("Error! The page name \"%1\" is already used by line %2 of this batch; "
                                           "the page of line %2 is kept.")
                                .arg(shownName(name))
                                .arg(earlier);
            } else if (request.kind == OrderKind::SingleUrl
                       || readTextFile(base.filePath(cell(Column::CodeFile)), request.order, collect)) {
                ok = generator.generate(request);
                // A row that failed does not claim its name, so a later row may still use it.
                if (ok)
                    pagesWritten.insert(key, record.line);
            }
        }
        written += ok;
        // Messages hold line breaks, which printLine() would keep; simplified() turns them into
        // single spaces so that a row stays on one line.
        for (QString &message : messages)
            message = message.simplified();
        // Name and messages go into one arg() call, so a "%3" inside the name is not taken for a
        // placeholder.
        printLine(stdout, QStringLiteral("line %1 (%2): %3").arg(record.line).arg(shownName(name), messages.join(u' ')));
    }
    // The total goes to standard error, which leaves only row lines on standard output.
    printError(QStringLiteral("%1 of %2 pages written.").arg(written).arg(records.size()));
    // A file with a header but no rows writes 0 of 0 pages and still counts as failed.
    return written == records.size() && !records.isEmpty() ? ExitOk : ExitFailed;
}

} // namespace pagewright
