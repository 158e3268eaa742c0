#include "PackageIndex.h"

#include "IndexDatabase.h"
#include "IndexTokenizer.h"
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
#include <QScopeGuard>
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
    if (m_replaced)
        notice << tr("The file in the search index's place was not a search index of packview; it has been left "
                     "unchanged and a new index made in its place.");
    if (!m_where.isEmpty())
        notice << m_where;
    return notice.join(QLatin1Char(' '));
}

int PackageIndex::maxPages()
{
    return IndexDatabase::maxPages;
}

bool PackageIndex::failed(int rc)
{
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE)
        return false;
    if (isDamage(rc))
        m_damaged = true;
    const int primary = rc & 0xff;
    if (primary == SQLITE_FULL || primary == SQLITE_IOERR)
        m_diskFailed = true;
    // Kept now: a later call, even a successful one, changes what
    // sqlite3_errmsg() says.
    m_failure = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
    if (m_failure.isEmpty() || m_failure == QLatin1String("not an error"))
        m_failure = QString::fromUtf8(sqlite3_errstr(rc));
    qCDebug(lcIndex) << "sqlite:" << rc << m_failure;
    return true;
}

QString PackageIndex::lastError() const
{
    if (!m_db)
        return tr("the index is not open");
    return m_failure.isEmpty() ? QString::fromUtf8(sqlite3_errmsg(m_db)) : m_failure;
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

// What is in the index's place, found without changing it: the file is
// opened read-only as immutable (no lock, no journal, no log made or
// replayed) and not through a link.
PackageIndex::Found PackageIndex::inspect(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return Found::Foreign;
    if (!info.exists() || info.isDir())
        return Found::Missing; // a folder: opening it fails and says so
    if (info.size() == 0)
        return Found::Missing;
    const QByteArray uri = QUrl::fromLocalFile(info.absoluteFilePath()).toEncoded() + "?immutable=1";
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW,
                                   nullptr);
    const auto closeDb = qScopeGuard([&] { sqlite3_close_v2(db); });
    if (rc != SQLITE_OK)
        return isDamage(rc) ? Found::Damaged : Found::Missing; // unreadable: opening it says why
    qint64 application = 0;
    qint64 version = 0;
    QSet<QString> tables;
    int stepped = SQLITE_DONE;
    {
        Statement id(db, "PRAGMA application_id");
        if (id.step() == SQLITE_ROW)
            application = id.integer(0);
        stepped = id.rc();
    }
    if (stepped == SQLITE_ROW) {
        Statement user(db, "PRAGMA user_version");
        if (user.step() == SQLITE_ROW)
            version = user.integer(0);
        Statement names(db, "SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
        while (names.step() == SQLITE_ROW)
            tables.insert(names.text(0));
        stepped = names.rc();
    }
    if (stepped != SQLITE_DONE && stepped != SQLITE_ROW)
        return isDamage(stepped) ? Found::Damaged : Found::Foreign;
    if (application == applicationId)
        return Found::Ours;
    // Before the mark, our layouts 1 and 2 held only these tables.
    static const QSet<QString> earlier{QStringLiteral("files"),        QStringLiteral("pages"),
                                       QStringLiteral("pages_data"),   QStringLiteral("pages_idx"),
                                       QStringLiteral("pages_content"), QStringLiteral("pages_docsize"),
                                       QStringLiteral("pages_config")};
    if (application == 0 && version >= 1 && version < layoutVersion && tables.contains(QStringLiteral("files"))
        && tables.contains(QStringLiteral("pages")) && earlier.contains(tables))
        return Found::Earlier;
    return Found::Foreign;
}

// Takes the index's files away by their names: a link goes, what it leads
// to stays as it was.
bool PackageIndex::removeFiles(const QString &path)
{
    bool removed = true;
    for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
        const QString name = path + QLatin1String(suffix);
        const QFileInfo info(name);
        if (info.isSymLink() || info.exists())
            removed = QFile::remove(name) && removed;
    }
    return removed;
}

bool PackageIndex::prepare()
{
    sqlite3_busy_handler(m_db, &PackageIndex::waitWhileBusy, this);
    sqlite3_extended_result_codes(m_db, 1);
    m_ranks = m_ranking.install(m_db);
    if (!m_ranks)
        qCWarning(lcIndex) << "pages are ranked by bm25: no function of our own in this SQLite";
    if (!IndexTokenizer::install(m_db)) {
        m_failure = tr("this SQLite has no full-text search");
        return false;
    }
    // A new file takes our mark before anything else is written, so that
    // another process never finds an index of ours without it.
    qint64 application = 0;
    {
        Statement id(m_db, "PRAGMA application_id");
        if (failed(id.rc()) || failed(id.step()))
            return false;
        application = id.integer(0);
    }
    if (application != applicationId
        && !exec(QByteArray("PRAGMA application_id = " + QByteArray::number(applicationId)).constData()))
        return false;
    // The log lets one process read while another writes.
    if (!exec("PRAGMA journal_mode=WAL") || !exec("PRAGMA synchronous=NORMAL"))
        return false;
    qint64 found = 0;
    {
        // Finalised before the tables are dropped: an open statement
        // would hold them locked.
        Statement version(m_db, "PRAGMA user_version");
        if (failed(version.rc()) || failed(version.step()))
            return false;
        found = version.integer(0);
    }
    if (found > layoutVersion) {
        m_damaged = true; // a later program's layout: made anew like a damaged one
        return false;
    }
    // An earlier layout is only a cache: made anew without a word.
    const bool made = exec("BEGIN IMMEDIATE")
                      && (found == layoutVersion || (exec("DROP TABLE IF EXISTS files") && exec("DROP TABLE IF EXISTS pages")))
                      && exec("CREATE TABLE IF NOT EXISTS files(id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE,"
                              " size INTEGER NOT NULL, time INTEGER NOT NULL, changed INTEGER NOT NULL,"
                              " title TEXT NOT NULL, damaged INTEGER NOT NULL DEFAULT 0, cut INTEGER NOT NULL DEFAULT 0)")
                      // The prefix index answers "ka*" without reading every word that begins so.
                      && exec("CREATE VIRTUAL TABLE IF NOT EXISTS pages USING fts5(body, prefix = '2 3',"
                              " tokenize = 'packview porter unicode61 remove_diacritics 2')")
                      && exec("PRAGMA user_version = 3") && exec("COMMIT");
    if (!made && sqlite3_get_autocommit(m_db) == 0)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    return made;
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
    if (!m_failure.isEmpty())
        return m_failure;
    return QString::fromUtf8(sqlite3_errstr(rc));
}

void PackageIndex::open(const QString &path)
{
    m_path = path;
    m_inMemory = false;
    m_where.clear();
    m_failure.clear();
    QString reason;
    if (!path.isEmpty()) {
        const QFileInfo file(path);
        if (!QDir().mkpath(file.absolutePath())) {
            reason = tr("the folder cannot be made");
        } else {
            for (int attempt = 0; attempt < 2; ++attempt) {
                const Found found = inspect(path);
                if (found == Found::Damaged || found == Found::Foreign) {
                    // Never changed in place: its name is taken for a new file.
                    if (!removeFiles(path)) {
                        reason = tr("a file that is not an index of packview is in its place");
                        break;
                    }
                    (found == Found::Damaged ? m_madeAnew : m_replaced) = true;
                }
                m_failure.clear();
                const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db,
                                               SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX
                                                   | SQLITE_OPEN_NOFOLLOW,
                                               nullptr);
                if (rc == SQLITE_OK && sqlite3_db_readonly(m_db, "main") == 1) {
                    reason = tr("it cannot be written");
                    break;
                }
                if (rc == SQLITE_OK && prepare())
                    return;
                reason = openFailure(path, rc != SQLITE_OK ? rc : sqlite3_extended_errcode(m_db));
                if (!m_damaged || attempt == 1)
                    break;
                // Not an index we can use: make it anew.
                close();
                removeFiles(path);
                m_damaged = false;
                m_madeAnew = true;
            }
        }
        close();
    }
    openInMemory(path.isEmpty() ? QString() : reason);
}

void PackageIndex::openInMemory(const QString &why)
{
    close();
    m_damaged = false;
    m_diskFailed = false;
    m_inMemory = true;
    if (sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK
        || !prepare())
        qCWarning(lcIndex) << "no index in memory:" << lastError();
    if (!m_path.isEmpty())
        m_where = tr("The search index cannot be kept in %1 (%2), so it is kept in memory until packview ends.")
                      .arg(QDir::toNativeSeparators(QFileInfo(m_path).absolutePath()), why);
}

void PackageIndex::rebuild()
{
    close();
    m_damaged = false;
    if (m_inMemory) {
        const QString where = m_where;
        openInMemory(QString());
        m_where = where;
    } else {
        removeFiles(m_path);
        open(m_path);
    }
    m_madeAnew = true;
}

PackageIndex::Results PackageIndex::search(const QString &text, int limit, int offset, const std::function<bool()> &stop)
{
    Results results;
    const QString expression = SearchQuery::parse(text).match;
    if (expression.isEmpty())
        return results;
    if (!m_db) {
        results.error = lastError();
        return results;
    }
    // A search no one waits for any more ends within a few thousand steps.
    if (stop)
        sqlite3_progress_handler(
            m_db, 2000, [](void *asked) { return (*static_cast<const std::function<bool()> *>(asked))() ? 1 : 0; },
            const_cast<std::function<bool()> *>(&stop));
    const auto noStop = qScopeGuard([&] {
        if (stop)
            sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
    });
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
                                         " ORDER BY page_rank(pages) DESC, rowid LIMIT ?2 OFFSET ?3"
                                       : "SELECT rowid FROM pages WHERE pages MATCH ?1 ORDER BY rank LIMIT ?2 OFFSET ?3");
        ranked.bind(1, expression);
        ranked.bind(2, limit);
        ranked.bind(3, std::max(0, offset));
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
            results.hits.append({file.text(0), file.text(1), int(page & IndexDatabase::maxPages), snippet.text(0)});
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
