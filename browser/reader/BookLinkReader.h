#pragma once

#include "BookWorker.h"

#include <QString>

#include <memory>


// The links of a PDF's pages from their link annotations, and the book's
// title from its document information, read with QPDF (Qt PDF has neither).
// Runs in the book worker: a file that makes it fail costs that worker.
class BookLinkReader
{
public:
    explicit BookLinkReader(const QString &file, const QString &password = {});
    ~BookLinkReader();

    // The links of `page` (0-based), in points from the page's top-left
    // corner; links to another file or to nothing a reader can follow are
    // left out.
    QList<BookWorker::Link> linksOf(int page);

    // The title of `file` ("" when none or unreadable).
    static QString titleOf(const QString &file);
    // Pages `from` to `to` (0-based) of `file` as a PDF of their own, their
    // text kept as text; empty when the file cannot be read.
    static QByteArray pagesOf(const QString &file, const QString &password, int from, int to);

private:
    struct Book; // QPDF's document, its pages and their numbers
    std::unique_ptr<Book> m_book;
};
