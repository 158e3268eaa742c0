#include "PackageIndex.h"

#include "IndexDatabase.h"
#include "PackageFiles.h"
#include "SearchQuery.h"
#include "TextWorkers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>
#include <QUrl>

#include <algorithm>

#include <sqlite3.h>

Q_LOGGING_CATEGORY(lcIndex, "packview.index", QtWarningMsg)

using namespace IndexDatabase;

PackageIndex::PackageIndex(const QString &path)
{
    open(path);
}

PackageIndex::~PackageIndex()
{
    close();
}

void PackageIndex::close()
{
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

QString PackageIndex::notice() const
{
    QStringList notice;
    if (m_madeAnew)
        notice << tr("The search index was damaged, so it has been made anew.");
    if (!m_where.isEmpty())
        notice << m_where;
    return notice.join(QLatin1Char(' '));
}

bool PackageIndex::failed(int rc)
{
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE)
        return false;
    if (isDamage(rc))
        m_damaged = true;
    qCDebug(lcIndex) << "sqlite:" << rc << (m_db ? sqlite3_errmsg(m_db) : "");
    return true;
}

QString PackageIndex::lastError() const
{
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : tr("the index is not open");
}

bool PackageIndex::exec(const char *sql)
{
    return !failed(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr));
}

// Another process's write lock is waited for, but not once the refresh is
// cancelled: closing the window must not wait.
int PackageIndex::waitWhileBusy(void *index, int attempt)
{
    constexpr int step = 20; // ms
    const auto *self = static_cast<const PackageIndex *>(index);
    if ((self->m_cancel && self->m_cancel->load()) || attempt * step >= busyWait)
        return 0;
    sqlite3_sleep(step);
    return 1;
}

bool PackageIndex::prepare()
{
    sqlite3_busy_handler(m_db, &PackageIndex::waitWhileBusy, this);
    sqlite3_extended_result_codes(m_db, 1);
    // The log lets one process read while another writes.
    if (!exec("PRAGMA journal_mode=WAL") || !exec("PRAGMA synchronous=NORMAL"))
        return false;
    Statement version(m_db, "PRAGMA user_version");
    if (failed(version.rc()) || failed(version.step()))
        return false;
    const qint64 found = version.integer(0);
    if (found > layoutVersion) {
        m_damaged = true; // a later program's layout: made anew like a damaged one
        return false;
    }
    m_ranks = m_ranking.install(m_db);
    if (!m_ranks)
        qCWarning(lcIndex) << "pages are ranked by bm25: no function of our own in this SQLite";
    // An earlier layout is only a cache: made anew without a word.
    return exec("BEGIN IMMEDIATE")
           && (found == layoutVersion || (exec("DROP TABLE IF EXISTS files") && exec("DROP TABLE IF EXISTS pages")))
           && exec("CREATE TABLE IF NOT EXISTS files(id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE,"
                   " size INTEGER NOT NULL, time INTEGER NOT NULL, changed INTEGER NOT NULL, title TEXT NOT NULL,"
                   " damaged INTEGER NOT NULL DEFAULT 0)")
           && exec("CREATE VIRTUAL TABLE IF NOT EXISTS pages USING fts5(body,"
                   " tokenize = 'porter unicode61 remove_diacritics 2')")
           && exec("PRAGMA user_version = 2") && exec("COMMIT");
}

// Why the index file cannot be opened, in the user's words where SQLite has
// only "unable to open database file".
QString PackageIndex::openFailure(const QString &path, int rc) const
{
    if ((rc & 0xff) == SQLITE_CANTOPEN || (rc & 0xff) == SQLITE_READONLY || (rc & 0xff) == SQLITE_PERM) {
        QFile probe(path);
        const bool existed = probe.exists();
        if (!probe.open(QIODevice::ReadWrite))
            return existed ? tr("it cannot be written: %1").arg(probe.errorString())
                           : tr("no file can be made there: %1").arg(probe.errorString());
        probe.close();
        if (!existed)
            probe.remove();
    }
    return QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
}

void PackageIndex::open(const QString &path)
{
    m_path = path;
    m_inMemory = false;
    m_where.clear();
    QString reason;
    if (!path.isEmpty()) {
        const QFileInfo file(path);
        if (!QDir().mkpath(file.absolutePath())) {
            reason = tr("the folder cannot be made");
        } else {
            for (int attempt = 0; attempt < 2; ++attempt) {
                const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db,
                                               SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                               nullptr);
                if (rc == SQLITE_OK && sqlite3_db_readonly(m_db, "main") == 1) {
                    reason = tr("it cannot be written");
                    break;
                }
                if (rc == SQLITE_OK && prepare())
                    return;
                const int failure = m_db ? sqlite3_extended_errcode(m_db) : rc;
                reason = openFailure(path, rc != SQLITE_OK ? rc : failure);
                if (!m_damaged || attempt == 1)
                    break;
                // Not an index we can use: make it anew.
                close();
                for (const char *suffix : {"", "-wal", "-shm"})
                    QFile::remove(path + QLatin1String(suffix));
                m_damaged = false;
                m_madeAnew = true;
            }
        }
        close();
    }
    m_damaged = false;
    m_inMemory = true;
    if (sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK
        || !prepare())
        qCWarning(lcIndex) << "no index in memory:" << sqlite3_errmsg(m_db);
    if (!path.isEmpty())
        m_where = tr("The search index cannot be kept in %1 (%2), so it is kept in memory until packview ends.")
                      .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()), reason);
}

void PackageIndex::rebuild()
{
    const bool inMemory = m_inMemory;
    close();
    if (!inMemory)
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(m_path + QLatin1String(suffix));
    m_damaged = false;
    open(inMemory ? QString() : m_path);
    m_madeAnew = true;
}

PackageIndex::Results PackageIndex::search(const QString &text, int limit)
{
    Results results;
    const QString expression = SearchQuery::parse(text).match;
    if (expression.isEmpty())
        return results;
    if (!m_db) {
        results.error = lastError();
        return results;
    }
    Statement count(m_db, "SELECT count(*) FROM pages WHERE pages MATCH ?1");
    count.bind(1, expression);
    if (count.step() == SQLITE_ROW)
        results.total = int(count.integer(0));
    if (failed(count.rc())) {
        results.error = lastError();
        return results;
    }
    // The best pages first; then the snippet and title of each page shown,
    // which in the ranked query would be made for every page found.
    QList<qint64> best;
    {
        // bm25 as FTS5 has it, or with the pages' lengths at hand.
        const bool ownRank = m_ranks && m_ranking.update(m_db);
        Statement ranked(m_db, ownRank ? "SELECT rowid FROM pages WHERE pages MATCH ?1"
                                         " ORDER BY page_rank(pages) DESC, rowid LIMIT ?2"
                                       : "SELECT rowid FROM pages WHERE pages MATCH ?1 ORDER BY rank LIMIT ?2");
        ranked.bind(1, expression);
        ranked.bind(2, limit);
        while (ranked.step() == SQLITE_ROW)
            best.append(ranked.integer(0));
        if (failed(ranked.rc())) {
            results.error = lastError();
            return results;
        }
    }
    Statement snippet(m_db, m_ranks ? "SELECT page_snippet(pages) FROM pages WHERE pages MATCH ?1 AND rowid = ?2"
                                    : "SELECT snippet(pages, 0, char(2), char(3), '\xE2\x80\xA6', 24) FROM pages"
                                      " WHERE pages MATCH ?1 AND rowid = ?2");
    Statement file(m_db, "SELECT path, title FROM files WHERE id = ?1");
    snippet.bind(1, expression);
    for (const qint64 page : std::as_const(best)) {
        snippet.bind(2, page);
        file.bind(1, page >> pageBits);
        const bool found = snippet.step() == SQLITE_ROW && file.step() == SQLITE_ROW;
        if (failed(snippet.rc()) || failed(file.rc())) {
            results.error = lastError();
            results.hits.clear();
            return results;
        }
        if (found) // else another process removed it meanwhile
            results.hits.append({file.text(0), file.text(1), int(page & maxPages), snippet.text(0)});
        snippet.reset();
        file.reset();
    }
    return results;
}

int PackageIndex::fileCount()
{
    Statement count(m_db, "SELECT count(*) FROM files WHERE damaged = 0");
    return count.step() == SQLITE_ROW ? int(count.integer(0)) : (failed(count.rc()), -1);
}
