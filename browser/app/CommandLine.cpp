#include "CommandLine.h"

#include "ComponentVersions.h"
#include "Licences.h"
#include "ProgramFolder.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace CommandLine {

namespace {

struct Parser {
    QCommandLineParser parser;
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Displays this help.")};
    QCommandLineOption version{QStringLiteral("version"), QStringLiteral("Displays version information.")};
    QCommandLineOption licences{QStringLiteral("licences"),
                                QStringLiteral("Lists the third-party components packview uses, with their "
                                               "versions, licences and where the licence texts are.")};

    Parser()
    {
        parser.setApplicationDescription(
            QStringLiteral("The Corvane eBook Package browser. It shows the package's pages from its own folder "
                           "and takes no files or addresses on the command line."));
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOption(help);
        parser.addOption(version);
        parser.addOption(licences);
    }
};

} // namespace

Result parse(const QStringList &arguments)
{
    Parser p;
    if (!p.parser.parse(arguments))
        return {Outcome::Refused, p.parser.errorText()};
    if (!p.parser.positionalArguments().isEmpty())
        return {Outcome::Refused,
                QStringLiteral("Unexpected argument '%1': packview takes no files or addresses.")
                    .arg(p.parser.positionalArguments().constFirst())};
    if (p.parser.isSet(p.help))
        return {Outcome::Help, {}};
    if (p.parser.isSet(p.version))
        return {Outcome::Version, {}};
    if (p.parser.isSet(p.licences))
        return {Outcome::Licences, {}};
    return {};
}

int report(const QStringList &arguments, const Result &result)
{
    Parser p;
    p.parser.parse(arguments);
    switch (result.outcome) {
    case Outcome::Help:
        std::fputs(qPrintable(p.parser.helpText()), stdout);
        return 0;
    case Outcome::Version:
        std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()),
                    qPrintable(QCoreApplication::applicationVersion()));
        return 0;
    case Outcome::Licences: {
        const QString folder = corvane::programFolder();
        const corvane::licences::List list = corvane::licences::load(folder);
        if (!list.error.isEmpty()) {
            std::fprintf(stderr, "packview: the list of components could not be read: %s\n", qPrintable(list.error));
            return 1;
        }
        const auto components =
            corvane::licences::forProgram(list.components, QStringLiteral("packview"), packviewComponentVersions());
        std::fputs(qPrintable(corvane::licences::summary(components, folder)), stdout);
        return 0;
    }
    case Outcome::Refused:
        std::fprintf(stderr, "packview: %s\nTry 'packview --help'.\n", qPrintable(result.message));
        return 2;
    case Outcome::Run:
        break;
    }
    return 0;
}

} // namespace CommandLine
