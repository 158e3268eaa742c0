#include "BookFinder.h"

#include <QDateTime>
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

BookFinder::BookFinder(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<QList<BookFinder::Match>>();
    m_thread = QThread::create([this] { work(); });
    m_thread->setObjectName(QStringLiteral("BookFinder"));
    m_thread->start(QThread::LowPriority);
}

BookFinder::~BookFinder()
{
    {
        const QMutexLocker locked(&m_lock);
        m_quit = true;
        m_wake.wakeAll();
    }
    m_thread->wait();
    delete m_thread;
}

void BookFinder::start(const QString &file, const QStringList &needles, int fromPage)
{
    const QMutexLocker locked(&m_lock);
    m_next = {m_latest.load() + 1, file, needles, fromPage};
    m_hasNext = true;
    m_latest = m_next.id;
    m_running = true;
    m_wake.wakeAll();
}

void BookFinder::cancel()
{
    const QMutexLocker locked(&m_lock);
    m_hasNext = false;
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
        if (book->document.load(request.file) != QPdfDocument::Error::None)
            book->document.close();
        book->texts.resize(book->document.pageCount());
    }
    const int pages = book->document.pageCount();
    const int from = pages > 0 ? std::clamp(request.fromPage, 0, pages - 1) : 0;
    for (int step = 0; step < pages; ++step) {
        if (stale(request.id))
            return;
        const int page = (from + step) % pages;
        if (book->texts.at(page).isNull())
            book->texts[page] = book->document.getAllText(page).text();
        const QString &text = book->texts.at(page);
        QList<std::pair<qsizetype, qsizetype>> places; // where and how long
        for (const QString &needle : request.needles) {
            if (needle.isEmpty())
                continue;
            for (qsizetype at = text.indexOf(needle, 0, Qt::CaseInsensitive); at >= 0;
                 at = text.indexOf(needle, at + needle.size(), Qt::CaseInsensitive))
                places.append({at, needle.size()});
        }
        std::sort(places.begin(), places.end());
        QList<Match> matches;
        for (const auto &[at, length] : places) {
            if (stale(request.id))
                return;
            Match match{page, {}};
            for (const QPolygonF &bounds : book->document.getSelectionAtIndex(page, int(at), int(length)).bounds())
                match.rectangles.append(bounds.boundingRect());
            matches.append(match);
        }
        const quint64 id = request.id;
        QMetaObject::invokeMethod(
            this,
            [this, id, page, matches, searched = step + 1, pages] {
                if (m_latest.load() != id)
                    return;
                emit pageSearched(page, matches, searched, pages);
                if (searched == pages && m_latest.load() == id) {
                    m_running = false;
                    emit finished();
                }
            },
            Qt::QueuedConnection);
    }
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
