/*
 * Runs a single worker thread that takes one request at a time, reads the book page by page and
 * posts the results back to the finder's own thread. Each request carries an id and m_latest holds
 * the newest one. The worker gives up when the two differ, and each posted result checks again on
 * arrival, so results of a replaced find are dropped even when already queued. The request slot is
 * guarded by m_lock, while the open book is touched by the worker alone and needs no lock.
 */
#include "BookFinder.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QThread>

// The book being searched, kept between finds with its pages' text, until
// the file or its time of change differ.
struct BookFinder::OpenBook {
    QString file;
    QDateTime changed;
    qint64 size = -1;
    QPdfDocument document;
    QStringList texts; // read as they are first needed
};

namespace {

// Where any of `needles` is in a page's `text`, in the order of the text.
QList<BookFinder::Match> matchesIn(int page, const QString &text, const QStringList &needles)
{
    QList<BookFinder::Match> matches;
    for (const QString &needle : needles) {
        // An empty needle matches everywhere with length 0, so the loop below would never move on.
        if (needle.isEmpty())
            continue;
        // The search goes on after the end of a match, so one needle's matches never overlap: "aa"
        // in "aaaa" is found at 0 and 2.
        for (qsizetype at = text.indexOf(needle, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(needle, at + needle.size(), Qt::CaseInsensitive))
            matches.append({page, {}, int(at), int(needle.size())});
    }
    std::sort(matches.begin(), matches.end(),
              [](const BookFinder::Match &a, const BookFinder::Match &b) { return a.at < b.at; });
    return matches;
}

} // namespace

BookFinder::BookFinder(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<QList<BookFinder::Match>>();
    // The thread runs work() itself and has no event loop, so it is woken through m_wake and not
    // by queued calls.
    m_thread = QThread::create([this] { work(); });
    m_thread->setObjectName(QStringLiteral("BookFinder"));
    m_thread->start(QThread::LowPriority);
}

BookFinder::~BookFinder()
{
    {
        const QMutexLocker locked(&m_lock);
        // Set under the lock: between the worker's test of m_quit and its wait, the wake-up would
        // otherwise be lost.
        m_quit = true;
        m_wake.wakeAll();
    }
    m_thread->wait();
    delete m_thread;
}

void BookFinder::start(const QString &file, const QStringList &needles, int fromPage)
{
    const QMutexLocker locked(&m_lock);
    // Overwrites a request the worker has not taken yet. With m_latest at 4 the new id is 5, which
    // makes a running search for 4 stale at its next check.
    m_next = {m_latest.load() + 1, file, needles, fromPage};
    m_hasNext = true;
    m_latest = m_next.id;
    m_running = true;
    m_wake.wakeAll();
}

void BookFinder::prepare(const QString &file)
{
    const QMutexLocker locked(&m_lock);
    // The new id taken below would stop the running find.
    if (m_running)
        return;
    m_next = {m_latest.load() + 1, file, {}, 0};
    m_hasNext = true;
    m_latest = m_next.id;
    m_wake.wakeAll();
}

void BookFinder::cancel()
{
    const QMutexLocker locked(&m_lock);
    m_hasNext = false;
    // No request gets this id; it only makes the running search and its queued results stale, so
    // finished() does not follow.
    ++m_latest;
    m_running = false;
}

void BookFinder::work()
{
    std::unique_ptr<OpenBook> book;
    for (;;) {
        Request request;
        {
            QMutexLocker locked(&m_lock);
            while (!m_hasNext && !m_quit)
                m_wake.wait(&m_lock);
            if (m_quit)
                return;
            // Taken out under the lock but searched without it, so start() and cancel() never wait
            // for a page to be read.
            request = std::exchange(m_next, {});
            m_hasNext = false;
        }
        search(request, book);
    }
}


void BookFinder::search(const Request &request, std::unique_ptr<OpenBook> &book)
{
    const QFileInfo info(request.file);
    if (!book || book->file != request.file || book->changed != info.lastModified() || book->size != info.size()) {
        book = std::make_unique<OpenBook>();
        book->file = request.file;
        book->changed = info.lastModified();
        book->size = info.size();
        // A book that fails to load stays here with no pages, and the find ends through the last
        // branch of this function.
        if (book->document.load(request.file) != QPdfDocument::Error::None)
            book->document.close();
        book->texts.resize(book->document.pageCount());
    }
    if (request.needles.isEmpty())
        return; // only opened
    const int pages = book->document.pageCount();
    // std::clamp needs an upper bound not below the lower one, hence the separate case for no
    // pages.
    const int from = pages > 0 ? std::clamp(request.fromPage, 0, pages - 1) : 0;
    QList<int> found; // pages with matches, in the order read
    for (int step = 0; step < pages; ++step) {
        if (stale(request.id))
            return;
        // Wraps round at the end: 5 pages from page 3 are read as 3, 4, 0, 1, 2.
        const int page = (from + step) % pages;
        // A null text marks a page not read yet; later finds in the same book reuse the others.
        if (book->texts.at(page).isNull())
            book->texts[page] = book->document.getAllText(page).text();
        const QList<Match> matches = matchesIn(page, book->texts.at(page), request.needles);
        if (!matches.isEmpty())
            found.append(page);
        const quint64 id = request.id;
        QMetaObject::invokeMethod(
            this,
            [this, id, page, matches, searched = step + 1, pages] {
                if (m_latest.load() != id)
                    return;
                emit pageSearched(page, matches, searched, pages);
                // The id is compared again because a slot of pageSearched() may have started or
                // cancelled a find, whose m_running must stay as it is.
                if (searched == pages && m_latest.load() == id) {
                    m_running = false;
                    emit finished();
                }
            },
            Qt::QueuedConnection);
        QThread::yieldCurrentThread(); // the window's own calls into the PDF library come first
    }
    // The places, page by page in the same order, handed over a few times a
    // second: each hand-over costs the window a copy of the matches.
    QList<std::pair<int, QList<Match>>> placed;
    QElapsedTimer sinceHandOver;
    sinceHandOver.start();
    const auto handOver = [this, &placed, id = request.id] {
        QMetaObject::invokeMethod(
            this,
            [this, id, pages = std::exchange(placed, {})] {
                for (const auto &[page, matches] : pages)
                    if (m_latest.load() == id)
                        emit pagePlaced(page, matches);
            },
            Qt::QueuedConnection);
    };
    for (const int page : std::as_const(found)) {
        // The first pass kept only page numbers. The cached text gives the same matches again.
        QList<Match> matches = matchesIn(page, book->texts.at(page), request.needles);
        for (Match &match : matches) {
            // Checked before each match, as placing is the slow step and one page can hold many.
            if (stale(request.id))
                return;
            for (const QPolygonF &bounds : book->document.getSelectionAtIndex(page, match.at, match.length).bounds())
                match.rectangles.append(bounds.boundingRect());
            QThread::yieldCurrentThread();
        }
        placed.append({page, matches});
        if (sinceHandOver.elapsed() >= 50) {
            handOver();
            sinceHandOver.restart();
        }
    }
    if (!placed.isEmpty())
        handOver();
    // Without pages the first loop posts nothing, so the end of the find is reported here.
    if (pages == 0) {
        const quint64 id = request.id;
        QMetaObject::invokeMethod(
            this,
            [this, id] {
                if (m_latest.load() != id)
                    return;
                m_running = false;
                emit finished();
            },
            Qt::QueuedConnection);
    }
}
