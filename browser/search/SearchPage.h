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
QUrl searchAddress(const QString &terms);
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
};
QByteArray resultsPage(const Outcome &outcome);

// Shown while the index is built: files read of files to read. It reloads
// itself every second until the results are there.
QByteArray progressPage(const QString &terms, int done, int total, const QString &notice);

} // namespace SearchPage
