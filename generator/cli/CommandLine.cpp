#include "cli/CommandLine.h"

#include "Licences.h"
#include "ProgramFolder.h"
#include "ResaleTerms.h"
#include "cli/Batch.h"
#include "cli/Terminal.h"
#include "page/PageGenerator.h"
#include "page/SiteFiles.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace pagewright {

namespace {

// Returns the exit code as well as printing, so a caller can report and leave in one statement.
int usageError(const QString &text)
{
    printError(QStringLiteral("pagewright: %1\nTry 'pagewright --help' for more information.").arg(text));
    return ExitUsage;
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
                                   QStringLiteral("Write the page even if the order link is no web address, the "
                                                  "e-mail address is not one address or the order code charges "
                                                  "another price; and replace a file of the page's name that "
                                                  "pagewright did not write."));
    const QCommandLineOption batch(QStringLiteral("batch"),
                                   QStringLiteral("Write one page for each row of a CSV file whose header names the "
                                                  "columns name, single-url or order-code-file, email, and "
                                                  "optionally folder, price (the row's price, as --price "
                                                  "takes it; an empty cell takes --price or the list price), "
                                                  "guarantee and download (as --guarantee and --download). "
                                                  "One report line a row on standard output."),
                                   QStringLiteral("FILE"));
    const QCommandLineOption price(
        QStringLiteral("price"),
        QStringLiteral("Your price in US dollars, such as 19.50 (default: the list price, %1); not below the "
                       "licence's minimum price, %2.")
            .arg(priceText(corvane::resale::listPriceCents), priceText(corvane::resale::minimumPriceCents)),
        QStringLiteral("AMOUNT"));
    const QCommandLineOption noClobber(QStringLiteral("no-clobber"),
                                       QStringLiteral("Keep an existing file of the page's name: write nothing."));
    const QCommandLineOption licences(QStringLiteral("licences"),
                                      QStringLiteral("List the third-party components pagewright uses, with "
                                                     "their versions, licences and where the licence texts are."));
    const QCommandLineOption guarantee(
        QStringLiteral("guarantee"),
        QStringLiteral("Offer buyers a money-back guarantee of DAYS days (1 to 365); without it the page "
                       "promises none."),
        QStringLiteral("DAYS"));
    const QCommandLineOption download(
        QStringLiteral("download"),
        QStringLiteral("The package's download link: a file on your site (such as package.zip) or an https "
                       "address. A download page under a random name is written beside the page; set it as the "
                       "payment service's return address."),
        QStringLiteral("LINK"));
    const QCommandLineOption allowOutside(
        QStringLiteral("allow-outside"),
        QStringLiteral("Let a batch file's rows name folders and order code files outside the batch file's "
                       "folder, and links on the way there."));
    parser.addOptions({singleUrl, codeFile, email, folder, name, price, guarantee, download, force, noClobber, batch,
                       allowOutside, licences});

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
    if (parser.isSet(licences)) {
        const QString programFolder = corvane::programFolder();
        const corvane::licences::List list = corvane::licences::load(programFolder);
        if (!list.error.isEmpty()) {
            printError(QStringLiteral("pagewright: the list of components could not be read: %1").arg(list.error));
            return ExitFailed;
        }
        const auto components = corvane::licences::forProgram(list.components, QStringLiteral("pagewright"),
                                                               {{QStringLiteral("qt"), QString::fromLatin1(qVersion())}});
        std::fputs(qUtf8Printable(corvane::licences::summary(components, programFolder)), stdout);
        return ExitOk;
    }
    if (!parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    const QString folderValue = parser.isSet(folder) ? parser.value(folder) : QDir::toNativeSeparators(defaultFolder());
    int guaranteeDays = 0;
    if (parser.isSet(guarantee)) {
        bool ok = false;
        guaranteeDays = parser.value(guarantee).trimmed().toInt(&ok);
        if (!ok || guaranteeDays < 1 || guaranteeDays > 365)
            return usageError(QStringLiteral("--guarantee takes a number of days from 1 to 365"));
    }
    if (parser.isSet(allowOutside) && !parser.isSet(batch))
        return usageError(QStringLiteral("--allow-outside goes with --batch"));
    if (parser.isSet(batch)) {
        for (const QCommandLineOption *single : {&singleUrl, &codeFile, &email, &name}) {
            if (parser.isSet(*single))
                return usageError(QStringLiteral("--%1 is a column of the batch file, not an option beside --batch")
                                      .arg(single->names().constLast()));
        }
        // Absolute once, not again for each page.
        const QString batchFolder = folderValue.isEmpty() ? folderValue : QFileInfo(folderValue).absoluteFilePath();
        BatchOptions options;
        options.folder = QDir::toNativeSeparators(batchFolder);
        options.price = parser.value(price);
        options.guaranteeDays = guaranteeDays;
        options.download = parser.value(download);
        options.force = parser.isSet(force);
        options.noClobber = parser.isSet(noClobber);
        options.allowOutside = parser.isSet(allowOutside);
        return runBatch(parser.value(batch), options);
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

    request.guaranteeDays = guaranteeDays;
    request.download = parser.value(download);
    PageGenerator generator(printMessage, forceOrRefuse(parser.isSet(force), printMessage), Durability::Flushed,
                            keepOrReplace(parser.isSet(noClobber), parser.isSet(force), printMessage));
    return generator.generate(request) ? ExitOk : ExitFailed;
}

} // namespace pagewright
