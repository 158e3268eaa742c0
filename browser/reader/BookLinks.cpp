/*
 * Splits the work between two threads: BookLinks keeps the answers for its caller, while Reader
 * owns the Poppler document on the worker thread. Requests and answers cross as queued calls
 * stamped with the book number m_book, and those of an earlier book are dropped on either side. A
 * caller asks with links(), gets null the first time, and asks again after pageRead().
 */
#include "BookLinks.h"

#include <QThread>

#include <poppler-link.h>
#include <poppler-qt6.h>

#include <memory>

// Lives on the links' thread: the open book and the reading of a page.
class BookLinks::Reader : public QObject
{
public:
    // Holds a reference to the owner's counter, so a newer open() is seen at once, ahead of the
    // calls still queued.
    explicit Reader(const std::atomic<quint64> &latest)
        : m_latest(latest)
    {
    }

    void open(quint64 book, const QString &file)
    {
        if (book != m_latest.load())
            return;
        // Set before loading: if the load fails, the number is current but there is no document,
        // and read() answers with no links.
        m_id = book;
        m_document.reset();
        if (file.isEmpty())
            return;
        m_document = Poppler::Document::load(file);
        // A locked document needs a password before its pages can be read; it is treated as no
        // document.
        if (m_document && m_document->isLocked())
            m_document.reset();
    }

    // The links of `page`, in points; those that lead to another file or to
    // nothing a reader can follow are left out.
    QList<Link> read(quint64 book, int page)
    {
        QList<Link> found;
        // A page out of range gives an empty list too, which the caller stores like any other
        // answer.
        if (book != m_id || book != m_latest.load() || !m_document || page < 0 || page >= m_document->numPages())
            return found;
        const std::unique_ptr<Poppler::Page> shown = m_document->page(page);
        if (!shown)
            return found;
        const QSizeF size = shown->pageSizeF();
        for (const std::unique_ptr<Poppler::Link> &link : shown->links()) {
            // On a page 612 points wide, a left edge of 0.5 becomes 306 points.
            const QRectF unit = link->linkArea().normalized(); // 0 to 1 of the page, from its top-left
            Link item;
            item.area = QRectF(unit.left() * size.width(), unit.top() * size.height(), unit.width() * size.width(),
                               unit.height() * size.height());
            if (link->linkType() == Poppler::Link::Browse) {
                item.address = static_cast<const Poppler::LinkBrowse *>(link.get())->url();
            } else if (link->linkType() == Poppler::Link::Goto) {
                const auto *go = static_cast<const Poppler::LinkGoto *>(link.get());
                if (go->isExternal())
                    continue;
                Poppler::LinkDestination target = go->destination();
                // A named destination has to be looked up in the document to get its page and
                // place.
                if (!target.destinationName().isEmpty()) {
                    const std::unique_ptr<Poppler::LinkDestination> named =
                        m_document->linkDestination(target.destinationName());
                    if (!named)
                        continue;
                    target = *named;
                }
                // Poppler counts pages from 1, the reader from 0.
                item.page = target.pageNumber() - 1;
                if (item.page < 0 || item.page >= m_document->numPages())
                    continue;
                if (target.isChangeTop() || target.isChangeLeft()) {
                    // Poppler gives the place as a part of the target page.
                    const std::unique_ptr<Poppler::Page> there = m_document->page(item.page);
                    // Pages of one book can differ in size, so the target's own size counts; this
                    // page's size stands in if the target cannot be loaded.
                    const QSizeF targetSize = there ? there->pageSizeF() : size;
                    // A coordinate that is not given becomes 0 when the other one is; with neither
                    // given, place keeps its negative default.
                    item.place = QPointF(target.isChangeLeft() ? target.left() * targetSize.width() : 0,
                                         target.isChangeTop() ? target.top() * targetSize.height() : 0);
                }
            }
            // Other kinds of link have set neither page nor address and drop out here.
            if (item.isValid() && item.area.isValid())
                found.append(item);
        }
        return found;
    }

private:
    const std::atomic<quint64> &m_latest;
    quint64 m_id = 0;
    std::unique_ptr<Poppler::Document> m_document;
};

BookLinks::BookLinks(QObject *parent)
    : QObject(parent)
{
    m_thread = new QThread(this);
    m_thread->setObjectName(QStringLiteral("BookLinks"));
    // Made without a parent, since an object with one cannot be moved to another thread. It is
    // deleted when the thread finishes.
    m_reader = new Reader(m_book);
    m_reader->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_reader, &QObject::deleteLater);
    m_thread->start(QThread::LowPriority);
}

BookLinks::~BookLinks()
{
    ++m_book; // what is still queued is dropped
    m_thread->quit();
    // The reader and its queued calls use m_book and this object, so the thread must have ended
    // before either goes.
    m_thread->wait();
}

void BookLinks::open(const QString &file)
{
    // The number goes up before the call is queued, so reads still waiting for the previous book
    // return nothing.
    const quint64 book = ++m_book;
    m_read.clear();
    m_asked.clear();
    QMetaObject::invokeMethod(m_reader, [reader = m_reader, book, file] { reader->open(book, file); },
                              Qt::QueuedConnection);
}

// The pointer leads into m_read: use it at once, as a later answer or open() may invalidate it. A
// page without links gives an empty list, not null.
const QList<BookLinks::Link> *BookLinks::links(int page)
{
    if (const auto read = m_read.constFind(page); read != m_read.cend())
        return &read.value();
    // Each page is queued once per book, however often it is asked for before the answer comes.
    if (!m_asked.contains(page)) {
        m_asked.insert(page);
        const quint64 book = m_book.load();
        QMetaObject::invokeMethod(
            m_reader,
            [this, reader = m_reader, book, page] {
                const QList<Link> found = reader->read(book, page);
                QMetaObject::invokeMethod(
                    this,
                    [this, book, page, found] {
                        // Another book may have been opened while this answer was on its way.
                        if (book != m_book.load())
                            return;
                        m_read.insert(page, found);
                        emit pageRead(page);
                    },
                    Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    }
    return nullptr;
}
