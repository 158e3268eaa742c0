#include "BookLinks.h"

#include "BookWorker.h"

BookLinks::BookLinks(QObject *parent)
    : QObject(parent)
{
}

void BookLinks::open(BookWorker *worker, int pages)
{
    ++m_book;
    m_worker = worker;
    m_pages = pages;
    m_read.clear();
    m_asked.clear();
}

const QList<BookLinks::Link> *BookLinks::links(int page)
{
    if (const auto read = m_read.constFind(page); read != m_read.cend())
        return &read.value();
    if (m_worker && page >= 0 && page < m_pages && !m_asked.contains(page)) {
        m_asked.insert(page);
        m_worker->links(page, [this, book = m_book, page](const QList<BookWorker::Link> &found) {
            if (book != m_book)
                return;
            QList<Link> links;
            for (const BookWorker::Link &link : found)
                if (link.page < m_pages)
                    links.append({link.area, link.page, link.place, link.address});
            m_read.insert(page, links);
            emit pageRead(page);
        });
    }
    return nullptr;
}
