#pragma once

#include <QString>
#include <QStringList>

// The files of the ready-made sales site that a page needs beside it: the
// product list contents.html and the pictures in images/. They are in
// sales-site/ of the program folder, from where they are copied beside each
// page, so a page works in whatever folder it is written to.
namespace pagewright {

// The folder pages go to unless the user picks another: "Sales Page" in the
// user's documents folder (the home folder when the system names none).
QString defaultFolder();

struct SiteCopy {
    QStringList copied; // names relative to the folder, such as "images/bg.gif"
    QString failedFile; // set when a file could not be put in place
    QString reason;
};

// Puts every site file that folder lacks into it (nothing when the folder
// does not exist). A file (or link) already
// there is never replaced, so a reseller's own pictures and product list stay.
// A contents.html put there links back to pageFile (a file name in folder).
// Stops at the first file that cannot be written (or read from the program
// folder) and removes that file's partial copy.
SiteCopy copySiteFiles(const QString &folder, const QString &pageFile);

// The site file (such as "contents.html") whose name a page file would take,
// ignoring case as some file systems do; empty when none.
QString siteFileTaken(const QString &pageFile);

// "contents.html and 30 pictures in images/" for a message; empty for none.
QString describeCopied(const QStringList &copied);

// contents.html of the site, linking back to pageFile; empty, with `reason`
// set, when the program folder's copy cannot be read.
QByteArray contentsPage(const QString &pageFile, QString *reason = nullptr);

} // namespace pagewright
