#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QRectF>
#include <QStringList>
#include <QWaitCondition>

#include <atomic>
#include <memory>

class QThread;

// Finds words in a PDF on a thread of its own, page by page, so that a find
// in a long book never holds the window. The pages are searched from the one
// shown to the end, then from the start; each page's matches come back as
// soon as the page's text is read, and their places on the page (which cost
// far more) follow in a second pass in the same order. A new find (or
// cancel()) stops the one running: the matches of a stopped find never
// arrive.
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

    explicit BookFinder(QObject *parent = nullptr);
    ~BookFinder() override;

    // Looks for any of `needles` (case-insensitive) in the PDF `file`,
    // starting at `fromPage` (0-based).
    void start(const QString &file, const QStringList &needles, int fromPage);
    void cancel();
    // Opens `file` on the thread ahead of a find, so that the first find
    // starts at once; finds nothing.
    void prepare(const QString &file);
    bool isRunning() const { return m_running; }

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
    struct Request {
        quint64 id = 0;
        QString file;
        QStringList needles;
        int fromPage = 0;
    };
    struct OpenBook;
    void work();
    void search(const Request &request, std::unique_ptr<OpenBook> &book);
    bool stale(quint64 id) const { return m_latest.load() != id || m_quit.load(); }

    QThread *m_thread = nullptr;
    QMutex m_lock;
    QWaitCondition m_wake;
    Request m_next; // waiting for the thread, guarded by m_lock
    bool m_hasNext = false;
    std::atomic<quint64> m_latest{0};
    std::atomic<bool> m_quit{false};
    bool m_running = false; // window's thread only
};
