#pragma once

// A small package for the search's tests: eBooks written as the shipped
// ones are, page files, and helpers to compare what a search found.

#include "PackageIndex.h"
#include "PackageSearch.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace SearchFixture {

// A PDF with one page per text, written as the eBooks are, by Qt's writer.
inline void writeBook(const QString &path, const QString &title, const QStringList &pages)
{
    QPdfWriter pdf(path);
    pdf.setTitle(title);
    pdf.setPageSize(QPageSize(QPageSize::A5));
    pdf.setResolution(72);
    QPainter painter(&pdf);
    painter.setFont(QFont(QStringLiteral("DejaVu Serif"), 11));
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0)
            pdf.newPage();
        painter.drawText(QRect(40, 40, 320, 500), Qt::TextWordWrap, pages.at(i));
    }
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The words of a text as a set: letters and digits, case folded, ligatures
// as their letters.
inline QSet<QString> wordsOf(const QString &text)
{
    QSet<QString> words;
    QString word;
    for (const QChar c : text.normalized(QString::NormalizationForm_KC) + QLatin1Char(' ')) {
        if (c.isLetterOrNumber()) {
            word += c.toCaseFolded();
        } else if (!word.isEmpty()) {
            words.insert(word);
            word.clear();
        }
    }
    return words;
}

// "file:page" of each hit, for comparing with a table.
inline QStringList places(const PackageIndex::Results &results)
{
    QStringList found;
    for (const PackageIndex::Hit &hit : results.hits)
        found << QStringLiteral("%1:%2").arg(hit.file).arg(hit.page);
    found.sort();
    return found;
}

// A small package: two books and a page file.
struct Package {
    QTemporaryDir folder;
    QString index() const { return folder.filePath(QStringLiteral("cache/index.sqlite")); }
    QString book(const QString &name) const { return folder.filePath(QStringLiteral("ebooks/") + name); }
    Package()
    {
        QDir(folder.path()).mkpath(QStringLiteral("ebooks"));
        writeBook(book(QStringLiteral("air.pdf")), QStringLiteral("Ships of the Air"),
                  {QStringLiteral("The zeppelin rose over the harbour and the town."),
                   QStringLiteral("A harbour without ships."),
                   QStringLiteral("Zeppelin or balloon, near the title: page three.")});
        writeBook(book(QStringLiteral("sea.pdf")), QStringLiteral("Ships of the Sea"),
                  {QStringLiteral("Sailing boats in the harbour at dawn."), QStringLiteral("Anchors and ropes.")});
        writeFile(folder.filePath(QStringLiteral("d00001.dat")),
                  "<!DOCTYPE html><html><head><title>Notes Page</title><style>p{color:red}</style></head>"
                  "<body><p>Lighthouse keepers &amp; their logbooks.</p></body></html>");
    }
};

// Waits until `search` is between refreshes, and searches; a search that
// found the index damaged starts a rebuild, which is waited for as well.
inline PackageIndex::Results searchWhenReady(PackageSearch &search, const QString &text)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (search.isRefreshing()) {
            QSignalSpy refreshed(&search, &PackageSearch::refreshed);
            if (!refreshed.wait(60000))
                return {{}, 0, QStringLiteral("no refresh")};
        }
        PackageIndex::Results results = search.search(text);
        if (!search.isRefreshing())
            return results;
    }
    return {{}, 0, QStringLiteral("rebuilt again and again")};
}

} // namespace SearchFixture
