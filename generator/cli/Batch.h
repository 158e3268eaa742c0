#pragma once

#include <QString>

namespace pagewright {

// --batch FILE: one page for each row of a CSV file whose header names the
// columns, each through the same checks and writer as a single page and
// reported on a line of its own on standard output. Returns an exit code.
// A row's folder and order code file are found below the batch file's folder,
// through no link, unless allowOutside; each folder is held open for the
// whole batch, so pages go where the row named when the batch began.
struct BatchOptions {
    QString folder;  // the folder of rows that name none
    QString price;   // the price of rows that give none
    int guaranteeDays = 0;
    QString download;
    bool force = false;
    bool noClobber = false;
    bool allowOutside = false;
};
int runBatch(const QString &fileName, const BatchOptions &options);

} // namespace pagewright
