#pragma once

#include <QStringList>

// packview's command line: only --help, --version and --licences. Neither Qt nor the web
// engine is given what the user typed (a "--webEngineArgs" tail would reach
// Chromium), so their own switches are refused like any other.
namespace CommandLine {

// What to do with the arguments (the program's own name first).
enum class Outcome { Run, Help, Version, Licences, Refused };
struct Result {
    Outcome outcome = Outcome::Run;
    QString message; // for Refused: why
};
Result parse(const QStringList &arguments);

// Prints the help, the version, the licences or the refusal for `result` and returns the
// exit code; needs an application object (any kind).
int report(const QStringList &arguments, const Result &result);

} // namespace CommandLine
