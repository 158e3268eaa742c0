#include "PackageSearch.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <optional>

PackageSearch::PackageSearch(const QString &folder, const QString &indexPath, const TextWorkers::Program &workers,
                             QObject *parent)
    : QObject(parent)
    , m_folder(folder)
    , m_index(std::make_unique<PackageIndex>(indexPath))
{
    m_index->setWorkers(workers);
    m_notices = noticesOfIndex();
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("package index"));
    m_onThread = new QObject;
    m_onThread->moveToThread(m_thread);
    m_thread->start(QThread::LowPriority);
}

PackageSearch::~PackageSearch()
{
    // A refresh or search running ends at its next step; the rest queued
    // is not run.
    m_cancel = true;
    ++m_lastSearch;
    m_thread->quit();
    m_thread->wait();
    delete m_onThread;
    delete m_thread;
}

QString PackageSearch::indexPathFor(const QString &folder)
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        return {};
    QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QFileInfo(folder).absoluteFilePath();
    const QByteArray key = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return cache + QStringLiteral("/Corvane eBook Package/package-index-") + QString::fromLatin1(key)
           + QStringLiteral(".sqlite");
}

void PackageSearch::post(std::function<void()> job)
{
    QMetaObject::invokeMethod(m_onThread, [this, job = std::move(job)] {
        if (!m_cancel)
            job();
    }, Qt::QueuedConnection);
}

PackageSearch::Notices PackageSearch::noticesOfIndex() const
{
    const QString where = m_index->where();
    QString once = m_index->notice();
    if (!where.isEmpty() && once.endsWith(where))
        once.chop(where.size());
    return {once.trimmed(), where};
}

QString PackageSearch::notice() const
{
    QStringList parts;
    for (const QString &part : {m_notices.once, m_notices.where})
        if (!part.isEmpty())
            parts << part;
    return parts.join(QLatin1Char(' '));
}

void PackageSearch::noticeShown()
{
    m_notices.once.clear();
    post([this] { m_index->noticeShown(); });
}

void PackageSearch::refresh()
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    m_done = 0;
    m_total = 0;
    post([this] {
        const PackageIndex::Report report = m_index->refresh(
            m_folder,
            [this](const PackageIndex::Progress &progress) {
                QMetaObject::invokeMethod(
                    this,
                    [this, progress] {
                        m_done = progress.done;
                        m_total = progress.total;
                        emit progressChanged(progress.done, progress.total);
                    },
                    Qt::QueuedConnection);
            },
            &m_cancel);
        const Notices notices = noticesOfIndex();
        const bool damaged = m_index->isDamaged();
        QMetaObject::invokeMethod(
            this, [this, report, notices, damaged] { refreshFinished(report, notices, damaged); },
            Qt::QueuedConnection);
    });
}

void PackageSearch::refreshFinished(const PackageIndex::Report &report, const Notices &notices, bool damaged)
{
    m_refreshing = false;
    m_report = report;
    m_error = report.error;
    m_notices = notices;
    // A damaged index is made anew once per refresh asked for.
    if (damaged && m_rebuilds++ == 0) {
        post([this] { m_index->rebuild(); });
        refresh();
        return;
    }
    m_rebuilds = 0;
    m_ready = true;
    emit refreshed();
}

void PackageSearch::search(const QString &text, int offset, int limit, Answered answered)
{
    const int id = ++m_lastSearch;
    post([this, id, text, offset, limit, answered = std::move(answered)] {
        const auto replaced = [this, id] { return id != m_lastSearch.load() || m_cancel.load(); };
        Answer answer;
        if (!replaced()) {
            answer.results = m_index->search(text, limit, offset, replaced);
            if (!replaced() && m_index->isDamaged()) {
                m_index->rebuild();
                answer.rebuilding = true;
                answer.results = {};
            }
        }
        answer.superseded = replaced();
        const Notices notices = noticesOfIndex();
        QMetaObject::invokeMethod(
            this,
            [this, answer, notices, answered] {
                // What the index says once is not said again once shown.
                m_notices.where = notices.where;
                if (answer.rebuilding) {
                    m_notices.once = notices.once;
                    m_ready = false;
                    refresh();
                }
                answered(answer);
            },
            Qt::QueuedConnection);
    });
}

PackageIndex::Results PackageSearch::search(const QString &text, int limit)
{
    if (m_refreshing)
        return {};
    std::optional<Answer> got;
    search(text, 0, limit, [&got](const Answer &answer) { got = answer; });
    // The answer comes through this thread's event loop, in order behind
    // whatever the index's thread has queued for it.
    while (!got)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return got->results;
}
