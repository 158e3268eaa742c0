/*
 * Lends one index to a worker thread and takes it back. While m_worker is set, the worker is using
 * m_index and writing m_running, so search() answers with nothing. The thread's finished signal
 * leads to refreshFinished(), which copies the report and then either starts again on a rebuilt
 * index or emits refreshed().
 */
#include "PackageSearch.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

PackageSearch::PackageSearch(const QString &folder, const QString &indexPath, const TextWorkers::Program &workers,
                             QObject *parent)
    : QObject(parent)
    , m_folder(folder)
    , m_index(std::make_unique<PackageIndex>(indexPath))
{
    m_index->setWorkers(workers);
}

PackageSearch::~PackageSearch()
{
    if (m_worker) {
        m_cancel = true;
        // The thread uses m_index and m_cancel, so it must have ended before the members are
        // destroyed.
        m_worker->wait();
        delete m_worker;
    }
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

void PackageSearch::refresh()
{
    if (m_worker)
        return;
    m_cancel = false;
    m_done = 0;
    m_total = 0;
    m_worker = QThread::create([this] {
        m_running = m_index->refresh(
            m_folder,
            [this](const PackageIndex::Progress &progress) {
                // This callback runs in the worker; queuing moves the update to this object's
                // thread, ahead of the finished signal.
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
    });
    connect(m_worker, &QThread::finished, this, &PackageSearch::refreshFinished);
    m_worker->start(QThread::LowPriority);
}

void PackageSearch::refreshFinished()
{
    m_worker->wait();
    delete m_worker;
    // Must be null before refresh() is called below, which would otherwise return at once.
    m_worker = nullptr;
    m_report = m_running;
    m_error = m_report.error;
    // A damaged index is made anew once per refresh asked for.
    if (m_index->isDamaged() && m_rebuilds++ == 0) {
        m_index->rebuild();
        refresh();
        return;
    }
    // An index still damaged after its rebuild also gets here: the first pass raised m_rebuilds
    // from 0 to 1, so the second does not rebuild again and the refreshes cannot loop.
    m_rebuilds = 0;
    m_ready = true;
    emit refreshed();
}

PackageIndex::Results PackageSearch::search(const QString &text, int limit)
{
    if (m_worker)
        return {};
    PackageIndex::Results results = m_index->search(text, limit);
    if (m_index->isDamaged()) {
        m_index->rebuild();
        m_ready = false;
        refresh();
        return {};
    }
    return results;
}
