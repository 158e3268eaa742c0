#pragma once

#include <QString>

namespace pagewright {

// --batch FILE: one page for each row of a CSV file whose header names the
// columns, each through the same checks and writer as a single page and
// reported on a line of its own on standard output. Returns an exit code.
int runBatch(const QString &fileName, const QString &folderOption, const QString &priceOption, bool force,
             bool noClobber);

} // namespace pagewright
