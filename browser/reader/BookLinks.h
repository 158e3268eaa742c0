#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>

#include <atomic>

class QThread;

// The links of a book's pages, read from the PDF's link annotations with
// Poppler (Qt PDF has no link API) on a thread of its own, one page at a
// time as the pages come into view: a long book is never read whole.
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
    ~BookLinks() override;

    // The links of `file` from now on (an empty name: none).
    void open(const QString &file);
    // The links of `page` (0-based) once read; until then null, and the page
    // is read (pageRead() follows).
    const QList<Link> *links(int page);

signals:
    void pageRead(int page);

private:
    class Reader;
    QThread *m_thread = nullptr;
    Reader *m_reader = nullptr;
    std::atomic<quint64> m_book{0}; // which open() the thread's answers belong to
    QHash<int, QList<Link>> m_read;
    QSet<int> m_asked;
};
