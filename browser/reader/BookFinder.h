#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QStringList>

class BookWorker;

// Finds words in a book page by page through the book's worker, so that a
// find in a long book never holds the window. The pages are searched from
// the one shown to the end, then from the start; each page's matches come
// back as soon as the page's text is read, and their places on the page
// (which cost far more) follow in a second pass in the same order. A new
// find (or cancel()) stops the one running: the matches of a stopped find
// never arrive.
class BookFinder : public QObject
{
    Q_OBJECT
public:
    struct Match {
        int page = 0; // 0-based
        QList<QRectF> rectangles; // in points, one per letter or line; empty until placed
        int at = 0; // in the page's text
        int length = 0;
    };

    struct Options {
        bool matchCase = false;
        bool wholeWords = false; // no letter or digit just before or after
    };

    explicit BookFinder(QObject *parent = nullptr);

    // Looks for any of `needles` in the `pages` pages of the book `worker`
    // holds, starting at `fromPage` (0-based).
    void start(BookWorker *worker, int pages, const QStringList &needles, int fromPage, Options options);
    void cancel();
    bool isRunning() const { return m_running; }
    // Places the matches of `page` ahead of the second pass (pagePlaced()
    // follows), for the match shown.
    void placeNow(int page);

signals:
    // `matches` of one page (none: the page was read and holds none);
    // `searched` pages of `pages` done so far.
    void pageSearched(int page, const QList<BookFinder::Match> &matches, int searched, int pages);
    // Every page was read: the count is complete (not sent for a find that
    // was stopped). Places may still follow.
    void finished();
    // The matches of `page` again, now with their places.
    void pagePlaced(int page, const QList<BookFinder::Match> &matches);

private:
    void askMore();
    void askPlaces(int page);

    QPointer<BookWorker> m_worker;
    quint64 m_id = 0; // the find that answers belong to
    QStringList m_needles;
    Options m_options;
    int m_pages = 0;
    int m_from = 0;
    int m_asked = 0; // pages asked for, from m_from on
    int m_searched = 0;
    int m_inFlight = 0;
    QList<int> m_found; // pages with matches, in the order read
    qsizetype m_placing = 0; // m_found[m_placing] is the next to place
    bool m_running = false;
};
