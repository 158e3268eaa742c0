#pragma once

#include <QString>

namespace corvane {

// The folder that holds the running program, without a trailing separator.
QString programFolder();

// A file beside the program: the program folder, a separator, the name.
QString programFile(const QString &name);

} // namespace corvane
