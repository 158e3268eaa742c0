#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QString>

class BookWorker;

// The links of a book's pages, read from the PDF's link annotations by the
// book's worker, one page at a time as the pages come into view: a long
// book is never read whole.
class BookLinks : public QObject
{
    Q_OBJECT
public:
    struct Link {
        QRectF area; // on its page, in points from the top-left corner
        int page = -1; // in the book: the page it leads to (0-based); -1 when it leads out
        QPointF place{-1, -1}; // on that page, in points from the top-left; negative when not given
        QString address; // out of the book: the address, as the PDF gives it
        bool isValid() const { return page >= 0 || !address.isEmpty(); }
    };

    explicit BookLinks(QObject *parent = nullptr);

    // The links of the book `worker` holds from now on (none: no links).
    void open(BookWorker *worker, int pages);
    // The links of `page` (0-based) once read; until then null, and the page
    // is read (pageRead() follows).
    const QList<Link> *links(int page);

signals:
    void pageRead(int page);

private:
    QPointer<BookWorker> m_worker;
    int m_pages = 0;
    quint64 m_book = 0; // which open() an answer belongs to
    QHash<int, QList<Link>> m_read;
    QSet<int> m_asked;
};
