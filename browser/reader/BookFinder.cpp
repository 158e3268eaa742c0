#include "BookFinder.h"

#include "BookWorker.h"

namespace {

// Pages asked for at a time: the worker always has the next one, and a
// picture asked for meanwhile waits for at most these.
constexpr int pagesInFlight = 4;

QList<BookFinder::Match> matchesOf(int page, const QList<BookWorker::Match> &found)
{
    QList<BookFinder::Match> matches;
    for (const BookWorker::Match &match : found)
        matches.append({page, match.rectangles, match.at, match.length});
    return matches;
}

} // namespace

BookFinder::BookFinder(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<QList<BookFinder::Match>>();
}

void BookFinder::start(BookWorker *worker, int pages, const QStringList &needles, int fromPage, Options options)
{
    cancel();
    m_options = options;
    m_worker = worker;
    m_needles = needles;
    m_needles.removeAll(QString());
    m_pages = pages;
    m_from = pages > 0 ? std::clamp(fromPage, 0, pages - 1) : 0;
    m_running = true;
    if (!m_worker || m_pages == 0 || m_needles.isEmpty()) {
        m_running = false;
        emit finished();
        return;
    }
    askMore();
}

void BookFinder::cancel()
{
    ++m_id;
    m_running = false;
    m_asked = m_searched = m_inFlight = 0;
    m_found.clear();
    m_placing = 0;
}

void BookFinder::askMore()
{
    while (m_running && m_worker && m_inFlight < pagesInFlight && m_asked < m_pages) {
        const int page = (m_from + m_asked++) % m_pages;
        ++m_inFlight;
        m_worker->find(page, m_needles, {false, m_options.matchCase, m_options.wholeWords}, [this, id = m_id, page](const QList<BookWorker::Match> &found) {
            if (id != m_id)
                return;
            --m_inFlight;
            ++m_searched;
            if (!found.isEmpty())
                m_found.append(page);
            emit pageSearched(page, matchesOf(page, found), m_searched, m_pages);
            if (id != m_id)
                return; // a slot started another find
            if (m_searched == m_pages) {
                m_running = false;
                emit finished();
                if (id == m_id && m_placing < m_found.size())
                    askPlaces(m_found.at(m_placing++));
                return;
            }
            askMore();
        });
    }
}

void BookFinder::askPlaces(int page)
{
    if (!m_worker)
        return;
    m_worker->find(page, m_needles, {true, m_options.matchCase, m_options.wholeWords}, [this, id = m_id, page](const QList<BookWorker::Match> &found) {
        if (id != m_id)
            return;
        emit pagePlaced(page, matchesOf(page, found));
        if (id == m_id && m_placing < m_found.size())
            askPlaces(m_found.at(m_placing++));
    });
}

void BookFinder::placeNow(int page)
{
    if (!m_worker || m_needles.isEmpty())
        return;
    m_worker->find(page, m_needles, {true, m_options.matchCase, m_options.wholeWords}, [this, id = m_id, page](const QList<BookWorker::Match> &found) {
        if (id == m_id)
            emit pagePlaced(page, matchesOf(page, found));
    });
}
