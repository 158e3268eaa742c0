#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QStringList>

#include <functional>
#include <memory>

class QProcess;
class QTimer;

// One book opened in a process of its own (packview --read-book): the PDF
// library parses and draws it there, so a book that hangs, crashes or bloats
// the library ends only that process. Each load and each page has a time
// limit and the process a memory limit; past them it is ended and failed()
// names the reason. Every call answers later, on the caller's thread,
// through its callback; none blocks.
class BookWorker : public QObject
{
    Q_OBJECT
public:
    // The argument that makes packview a book worker: it serve()s and ends.
    static constexpr char workerSwitch[] = "--read-book";

    struct Limits {
        int openTime = 15000; // ms to load a book
        int pageTime = 10000; // ms for any one page's picture, text or links
        int memory = 1024; // MiB of address space beyond what the worker starts with
    };
    // The limits new workers get; tests make them smaller.
    static Limits limits();
    static void setLimits(const Limits &limits);

    // The program a worker runs: packview beside the calling program, or one
    // set here (for tests that stand in for a broken installation).
    static QString program();
    static void setProgram(const QString &path);

    enum class Failure {
        None,
        TooSlow, // past a time limit
        TooBig, // past the memory limit
        Crashed, // ended on its own while answering
        NotStarted, // the worker program could not be run
    };

    struct OutlineEntry {
        QString title;
        int level = 0;
        int page = 0;
        QPointF location;
    };
    enum class OpenStatus : qint32 { Ready, NotFound, Damaged, Locked };
    struct Opened {
        OpenStatus status = OpenStatus::Damaged;
        QString title;
        int pageCount = 0;
        QSizeF firstPageSize; // in points; pageSizes() gives every page's
        QList<OutlineEntry> outline; // depth first
    };
    struct Text {
        QString text;
        QList<QPolygonF> bounds; // in points
    };
    struct Match {
        int at = 0;
        int length = 0;
        QList<QRectF> rectangles; // in points; empty when not placed
    };
    struct Link {
        QRectF area;
        int page = -1;
        QPointF place{-1, -1};
        QString address;
    };

    explicit BookWorker(QObject *parent = nullptr);
    ~BookWorker() override;

    // Starts a worker and loads `file` in it, with `password` for a locked book.
    void open(const QString &file, const QString &password, std::function<void(const Opened &)> done);
    // The sizes of all pages of the book open, in points (the PDF library
    // reads each page for it: a long book takes a while).
    void pageSizes(std::function<void(const QList<QSizeF> &)> done);
    // Starts the worker program ahead of the first request, so that a book
    // opened later waits only for its own loading.
    void prestart();
    // The book's title from its document information, without reading its
    // pages; the worker needs no open book for it.
    void title(const QString &file, std::function<void(const QString &)> done);
    // `page` drawn at `size` pixels; with `clip` only that part of it.
    void render(int page, const QSize &size, const QRect &clip, std::function<void(const QImage &)> done);
    void pageText(int page, std::function<void(const Text &)> done);
    // The text between two places of `page`, in points; a negative place is
    // the page's first (`from`) or last (`to`) letter.
    void selection(int page, const QPointF &from, const QPointF &to, std::function<void(const Text &)> done);
    struct FindOptions {
        bool place = false; // the matches' places too, which cost far more
        bool matchCase = false;
        bool wholeWords = false;
    };
    // Where any of `needles` is on `page`.
    void find(int page, const QStringList &needles, FindOptions options, std::function<void(const QList<Match> &)> done);
    void links(int page, std::function<void(const QList<Link> &)> done);
    // Pages `from` to `to` (0-based) as a PDF file's bytes, text kept as
    // text; empty when they cannot be copied.
    void pagesAsPdf(int from, int to, std::function<void(const QByteArray &)> done);
    // Drops every answer still to come.
    void forget();

    bool isRunning() const;
    Failure failure() const { return m_failure; }
    qint64 processId() const;

    // The worker's side: answers requests on standard input until it ends.
    static int serve(int memoryMiB);

signals:
    // The worker was ended or ended on its own; no answer follows.
    void failed(BookWorker::Failure why);

private:
    enum class Kind : quint8 { Open, Title, Render, PageText, Selection, Find, Links, Sizes, Pages };
    void start();
    void ask(Kind kind, const QByteArray &payload, int limit, std::function<void(QDataStream &)> answer);
    void readAnswers();
    void watch();
    void fail(Failure why);

    QProcess *m_process = nullptr;
    QTimer *m_watchdog = nullptr;
    quint32 m_nextId = 0;
    struct Pending {
        std::function<void(QDataStream &)> answer;
        int limit = 0;
    };
    QHash<quint32, Pending> m_pending;
    QList<quint32> m_order; // the worker answers in the order asked
    QElapsedTimer m_busy; // since the worker took the oldest request
    Failure m_failure = Failure::None;
};

Q_DECLARE_METATYPE(BookWorker::Failure)
