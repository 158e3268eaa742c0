#pragma once

#include <QStringList>

namespace pagewright {

// Exit codes of the command line.
enum ExitCode {
    ExitOk = 0,
    ExitFailed = 1, // a check failed or the page could not be written
    ExitUsage = 2,  // the command line itself is wrong
};

// Generates one page from the command line (arguments as QCoreApplication
// gives them, program name first), with the checks and messages of the
// windows; messages go to standard error. --help and --version print and
// return ExitOk.
int runCommandLine(const QStringList &arguments);

} // namespace pagewright
