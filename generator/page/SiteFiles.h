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

// Puts every site file that the folder (open as `folder`) lacks into it.
// A file (or link) already there is never replaced, so a reseller's own
// pictures and product list stay; a link in place of images/ is not
// followed. Stops at the first file that cannot be written (failedFile is
// then its name relative to the folder) and removes that file's partial copy.
SiteCopy copySiteFilesAt(int folder);
// The same by the folder's path (failedFile then a path); nothing when the
// folder does not exist.
SiteCopy copySiteFiles(const QString &folder);

// The site file (such as "contents.html") whose name a page file would take,
// ignoring case as some file systems do; empty when none.
QString siteFileTaken(const QString &pageFile);

// "contents.html and 30 pictures in images/" for a message; empty for none.
QString describeCopied(const QStringList &copied);

} // namespace pagewright
