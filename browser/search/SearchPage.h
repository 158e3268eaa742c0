#pragma once

#include "PackageIndex.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

// The pages packview makes for a search of the package, served through the
// package scheme beside the page files (so they share package.css and
// pictures): the results, or the index being built. Every text from the
// user or from the books is escaped.
namespace SearchPage {

// "pack:/search?q=..." and "pack:/read?q=...&file=...&page=N" (q: the
// search that led there, if any).
inline const QString searchPath = QStringLiteral("/search");
inline const QString readPath = QStringLiteral("/read");
// Results shown on one page; the address's start= says from which.
inline constexpr int resultsPerPage = 50;
QUrl searchAddress(const QString &terms, int start = 0);
// The first result a search address asks for (0 when it names none).
int startOf(const QUrl &address);
QUrl readAddress(const QString &file, int page, const QString &terms = {});
// The words searched for in a search address.
QString termsOf(const QUrl &address);
// The book and page a read address names (page 0 when it names none).
struct ReadRequest {
    QString file; // relative to the program folder
    int page = 0;
    QStringList words; // the words searched for
};
ReadRequest readRequestOf(const QUrl &address);

struct Outcome {
    QString terms;
    PackageIndex::Results results;
    QStringList damagedFiles;
    QStringList slowFiles; // books whose reading took too long
    QString notice; // about the index itself
    QStringList lockedFiles; // books locked with a password
    QStringList cutFiles; // books with more pages than are searched
    int start = 0; // of results.hits among all found
};

// A file name or title from the package as the page shows it: control,
// format and direction characters written as <U+202E>, so that none can
// turn it round or hide part of it. In the page it is also isolated.
QString shownName(const QString &name);
QByteArray resultsPage(const Outcome &outcome);

// Shown while the index is built: files read of files to read. It reloads
// itself every second until the results are there.
QByteArray progressPage(const QString &terms, int done, int total, const QString &notice);

} // namespace SearchPage
