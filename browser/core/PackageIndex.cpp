/*
 * Keeps a full-text index of a folder's books and page files in SQLite and answers searches from
 * it. Opening falls back from the file to an index in memory, so a search can still work when
 * nothing can be kept on disk. refresh() brings the tables in line with the folder, and search()
 * reads only the tables, so it finds what the last refresh stored. The two tables are joined by
 * the row id alone, which packs the file's id and the page number into one integer. Result codes
 * pass through failed(), which also remembers damage.
 */
#include "PackageIndex.h"

#include "PackageFiles.h"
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

#include <sqlite3.h>

Q_LOGGING_CATEGORY(lcIndex, "packview.index", QtWarningMsg)

namespace {

// prepare() writes this number into the file with a literal 1 in its SQL, so both must be raised
// together.
constexpr int layoutVersion = 1;
// A page's row id: the file's id above, the page number in the low bits.
constexpr int pageBits = 16;
// Serves as the limit and as the mask of the page number: 65535. Page 5 of file 3 gets the row id
// 3 * 65536 + 5 = 196613; shifting right by 16 gives 3 back, and the mask gives 5. search() has
// the 16 written out in its SQL, which must follow pageBits.
constexpr int maxPages = (1 << pageBits) - 1;
constexpr int busyWait = 10000; // ms another process may hold the write lock
constexpr int maxTextLength = 4000; // characters of the user's text looked at

QString tr(const char *text)
{
    return QCoreApplication::translate("PackageIndex", text);
}

// One prepared statement, finalised when it goes.
class Statement
{
public:
    // When preparing fails the statement stays null and step() returns the code kept in m_rc, so a
    // caller may go straight to step() and test once.
    Statement(sqlite3 *db, const char *sql) { m_rc = sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr); }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    int rc() const { return m_rc; }
    void bind(int column, qint64 value) { sqlite3_bind_int64(m_statement, column, value); }
    void bind(int column, const QString &value)
    {
        const QByteArray text = value.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, as text is gone when this function
        // returns, before step() runs.
        sqlite3_bind_text(m_statement, column, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int step() { return m_rc = m_statement ? sqlite3_step(m_statement) : m_rc; }
    // Needed before new values are bound for another run, because SQLite refuses to bind to a
    // statement still under way. m_rc keeps the result of the last step and can be tested
    // afterwards.
    void reset() { sqlite3_reset(m_statement); }
    qint64 integer(int column) const { return sqlite3_column_int64(m_statement, column); }
    QString text(int column) const
    {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column)),
                                 sqlite3_column_bytes(m_statement, column));
    }

private:
    sqlite3_stmt *m_statement = nullptr;
    int m_rc = SQLITE_OK;
};

bool isDamage(int rc)
{
    // Extended codes carry the primary code in the low byte: SQLITE_CORRUPT_VTAB is 267, and 267 &
    // 0xff is 11, SQLITE_CORRUPT.
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

} // namespace

using namespace PackageFiles;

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
    // A null handle is accepted, so close() may be called twice or after a failed opening.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

// Besides answering, it records damage in m_damaged, by which open() decides whether to delete the
// file and start again.
bool PackageIndex::failed(int rc)
{
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE)
        return false;
    if (isDamage(rc))
        m_damaged = true;
    qCDebug(lcIndex) << "sqlite:" << rc << (m_db ? sqlite3_errmsg(m_db) : "");
    return true;
}

bool PackageIndex::exec(const char *sql)
{
    return !failed(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr));
}

bool PackageIndex::prepare()
{
    // Set before the first statement, since the switch to the log can itself meet another
    // process's lock.
    sqlite3_busy_timeout(m_db, busyWait);
    sqlite3_extended_result_codes(m_db, 1);
    // The log lets one process read while another writes.
    if (!exec("PRAGMA journal_mode=WAL") || !exec("PRAGMA synchronous=NORMAL"))
        return false;
    Statement version(m_db, "PRAGMA user_version");
    if (failed(version.rc()) || failed(version.step()))
        return false;
    if (const qint64 found = version.integer(0); found != 0 && found != layoutVersion) {
        m_damaged = true; // another layout: made anew like a damaged one
        return false;
    }
    // Taking the write lock at once makes two processes that start together go one after the
    // other: the second waits, then IF NOT EXISTS skips the tables it finds. The porter tokenizer
    // reduces words to stems, so a search for books also finds book.
    return exec("BEGIN IMMEDIATE")
           && exec("CREATE TABLE IF NOT EXISTS files(id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE,"
                   " size INTEGER NOT NULL, time INTEGER NOT NULL, title TEXT NOT NULL,"
                   " damaged INTEGER NOT NULL DEFAULT 0)")
           && exec("CREATE VIRTUAL TABLE IF NOT EXISTS pages USING fts5(body,"
                   " tokenize = 'porter unicode61 remove_diacritics 2')")
           && exec("PRAGMA user_version = 1") && exec("COMMIT");
}

// Tries the file at most twice: damage found by the first try has it deleted and made anew, while
// another failure ends the tries at once. What cannot be kept on disk ends in memory with the
// reason in m_notice; an empty path asks for memory directly.
void PackageIndex::open(const QString &path)
{
    m_path = path;
    m_inMemory = false;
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
                // SQLite may open a write-protected file for reading only and still report
                // success, so this is asked separately.
                if (rc == SQLITE_OK && sqlite3_db_readonly(m_db, "main") == 1) {
                    reason = tr("it cannot be written");
                    break;
                }
                if (rc == SQLITE_OK && prepare())
                    return;
                reason = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
                if (!m_damaged || attempt == 1)
                    break;
                // Not an index we can use: make it anew.
                close();
                // The log and its shared-memory file must go too, or an old log could be applied
                // to the new database.
                for (const char *suffix : {"", "-wal", "-shm"})
                    QFile::remove(path + QLatin1String(suffix));
                m_damaged = false;
                m_notice = tr("The search index was damaged, so it has been made anew.");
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
        m_notice = tr("The search index cannot be kept in %1 (%2), so it is kept in memory until packview ends.")
                       .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()), reason);
}

void PackageIndex::rebuild()
{
    // Read before open() resets m_inMemory. An index in memory is remade in memory, and the files
    // at m_path are left alone.
    const bool inMemory = m_inMemory;
    close();
    if (!inMemory)
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(m_path + QLatin1String(suffix));
    m_damaged = false;
    m_notice.clear();
    open(inMemory ? QString() : m_path);
    const QString made = tr("The search index was damaged, so it has been made anew.");
    m_notice = m_notice.isEmpty() ? made : made + QLatin1Char(' ') + m_notice;
}

// Removes the rows of files that are gone, collects the files that are new or differ in size or
// time, then stores each of those in its own transaction. After a cancel the files stored so far
// stay, and the next call takes up the rest, whose stamps still differ. Contents are not compared,
// so an edit that keeps both size and time goes unnoticed.
PackageIndex::Report PackageIndex::refresh(const QString &folder, const std::function<void(const Progress &)> &progress,
                                           const std::atomic_bool *cancel)
{
    Report report;
    const QList<FileOnDisk> onDisk = filesOf(folder);
    struct Stamp {
        qint64 size;
        qint64 time;
    };
    QHash<QString, Stamp> stored;
    {
        Statement list(m_db, "SELECT path, size, time FROM files");
        while (list.step() == SQLITE_ROW)
            stored.insert(list.text(0), {list.integer(1), list.integer(2)});
        if (failed(list.rc())) {
            report.error = QString::fromUtf8(sqlite3_errmsg(m_db));
            return report;
        }
    }

    // Files gone from the folder leave the index.
    QSet<QString> present;
    for (const FileOnDisk &file : onDisk)
        present.insert(file.relative);
    {
        Statement find(m_db, "SELECT id FROM files WHERE path = ?1");
        Statement dropPages(m_db, "DELETE FROM pages WHERE rowid BETWEEN ?1 AND ?2");
        Statement dropFile(m_db, "DELETE FROM files WHERE id = ?1");
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
            if (present.contains(it.key()))
                continue;
            if (!exec("BEGIN IMMEDIATE"))
                break;
            find.bind(1, it.key());
            if (find.step() == SQLITE_ROW) {
                const qint64 id = find.integer(0);
                // The range spans all page numbers a file can have: for id 3 it is 196608 to
                // 262143, and file 4 starts right after it.
                dropPages.bind(1, id << pageBits);
                dropPages.bind(2, (id << pageBits) | maxPages);
                dropFile.bind(1, id);
                if (failed(dropPages.step()) || failed(dropFile.step())) {
                    exec("ROLLBACK");
                    report.error = QString::fromUtf8(sqlite3_errmsg(m_db));
                    return report;
                }
                dropPages.reset();
                dropFile.reset();
            }
            find.reset();
            exec("COMMIT");
            ++report.removed;
        }
    }

    QList<const FileOnDisk *> toRead;
    for (const FileOnDisk &file : onDisk) {
        const auto known = stored.constFind(file.relative);
        if (known == stored.cend() || known->size != file.size || known->time != file.time)
            toRead.append(&file);
    }

    Statement current(m_db, "SELECT id, size, time FROM files WHERE path = ?1");
    Statement dropPages(m_db, "DELETE FROM pages WHERE rowid BETWEEN ?1 AND ?2");
    Statement update(m_db, "UPDATE files SET size = ?2, time = ?3, title = ?4, damaged = ?5 WHERE id = ?1");
    Statement insertFile(m_db, "INSERT INTO files(path, size, time, title, damaged) VALUES (?1, ?2, ?3, ?4, ?5)");
    Statement insertPage(m_db, "INSERT INTO pages(rowid, body) VALUES (?1, ?2)");
    // Stores one file's text in a transaction of its own; false on an error.
    const auto store = [&](const FileOnDisk *file, const Extracted &text) {
        const QFileInfo info(file->absolute);
        // Another process may have read the same file meanwhile.
        if (!exec("BEGIN IMMEDIATE")) {
            report.error = QString::fromUtf8(sqlite3_errmsg(m_db));
            return false;
        }
        current.bind(1, file->relative);
        qint64 id = -1;
        bool upToDate = false;
        if (current.step() == SQLITE_ROW) {
            id = current.integer(0);
            upToDate = current.integer(1) == file->size && current.integer(2) == file->time;
        }
        current.reset();
        bool ok = !failed(current.rc());
        if (ok && !upToDate) {
            // An unreadable file gets a row too, under its file name, so that later refreshes pass
            // it over until its size or time changes.
            const qint64 damaged = text.readable ? 0 : 1;
            const QString title = text.readable ? text.title : info.fileName();
            if (id >= 0) {
                dropPages.bind(1, id << pageBits);
                dropPages.bind(2, (id << pageBits) | maxPages);
                update.bind(1, id);
                update.bind(2, file->size);
                update.bind(3, file->time);
                update.bind(4, title);
                update.bind(5, damaged);
                ok = !failed(dropPages.step()) && !failed(update.step());
                dropPages.reset();
                update.reset();
            } else {
                insertFile.bind(1, file->relative);
                insertFile.bind(2, file->size);
                insertFile.bind(3, file->time);
                insertFile.bind(4, title);
                insertFile.bind(5, damaged);
                ok = !failed(insertFile.step());
                insertFile.reset();
                id = sqlite3_last_insert_rowid(m_db);
            }
            // Pages of a book are numbered from 1, those of a page file from 0.
            const int firstPage = file->book ? 1 : 0;
            for (int page = 0; ok && page < text.pages.size(); ++page) {
                insertPage.bind(1, (id << pageBits) | (page + firstPage));
                insertPage.bind(2, text.pages.at(page));
                ok = !failed(insertPage.step());
                insertPage.reset();
            }
        }
        if (!ok || !exec("COMMIT")) {
            report.error = QString::fromUtf8(sqlite3_errmsg(m_db));
            exec("ROLLBACK");
            return false;
        }
        // Also counts a file that another process had already stored, so that the progress can
        // reach its total.
        ++report.read;
        if (progress)
            progress({report.read, int(toRead.size()), file->relative});
        return true;
    };

    // Books go to the worker processes where there are some; what they
    // leave, and the page files, are read here.
    QList<const FileOnDisk *> here;
    QList<const FileOnDisk *> books;
    for (const FileOnDisk *file : toRead)
        (file->book ? books : here).append(file);
    const TextWorkers::Program workers = s_workers;
    if (workers.usable() && books.size() > 1) {
        QStringList paths;
        for (const FileOnDisk *file : books)
            paths << file->absolute;
        const QList<int> left = TextWorkers::read(
            workers, paths, maxPages,
            [&](int book, const Extracted &text) { return store(books.at(book), text); }, cancel);
        qCDebug(lcIndex) << books.size() - left.size() << "books read by" << workers.count << "workers";
        // The list left holds indexes into books. After an error nothing more is read; after a
        // cancel with books left over, the run is marked as cancelled; otherwise the loop below
        // reads what the workers left.
        if (!report.error.isEmpty()) {
            here.clear();
        } else if (cancel && cancel->load() && !left.isEmpty()) {
            report.cancelled = true;
            here.clear();
        } else {
            for (int book : left)
                here.append(books.at(book));
        }
    } else {
        here += books;
    }
    for (const FileOnDisk *file : here) {
        // Tested between files, so a book already being read is still stored before the cancel
        // takes effect.
        if (cancel && cancel->load()) {
            report.cancelled = true;
            break;
        }
        const QFileInfo info(file->absolute);
        if (!store(file, file->book ? readBook(info, maxPages) : readPageFile(info)))
            break;
    }

    // Asks the whole table, so files found unreadable by earlier refreshes are listed as well.
    Statement damaged(m_db, "SELECT path FROM files WHERE damaged = 1 ORDER BY path");
    while (damaged.step() == SQLITE_ROW)
        report.damaged.append(damaged.text(0));
    failed(damaged.rc());
    qCDebug(lcIndex) << "refreshed" << folder << "read" << report.read << "removed" << report.removed << "damaged"
                     << report.damaged << report.error;
    return report;
}

// Splits at whatever is not a letter, number or mark, and keeps the first spelling of each word,
// compared without case: "The cat, the dog" gives The, cat, dog.
QStringList PackageIndex::words(const QString &text)
{
    QStringList words;
    QSet<QString> seen;
    QString word;
    const auto take = [&] {
        if (!word.isEmpty() && !seen.contains(word.toCaseFolded())) {
            seen.insert(word.toCaseFolded());
            words.append(word);
        }
        word.clear();
    };
    const QList<uint> characters = QStringView(text).left(maxTextLength).toUcs4();
    for (const char32_t c : characters) {
        if (words.size() >= maxWords)
            break;
        if (QChar::isLetterOrNumber(c) || QChar::isMark(c))
            word += QStringView(QChar::fromUcs4(c));
        else
            take();
    }
    // A word at the very end has no separator after it, so it is taken here.
    if (words.size() < maxWords)
        take();
    return words;
}

// Quotes make FTS5 read operator names such as OR as plain words, and a blank between strings
// means that all must occur on the page: cats OR dogs becomes "cats" "OR" "dogs".
QString PackageIndex::matchExpression(const QString &text)
{
    QStringList quoted;
    for (QString word : words(text))
        quoted.append(QLatin1Char('"') + word.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"'));
    return quoted.join(QLatin1Char(' '));
}

// The total counts all matching pages, while the hits stop at limit. A text without a usable word
// gives an empty result and no error.
PackageIndex::Results PackageIndex::search(const QString &text, int limit)
{
    Results results;
    const QString expression = matchExpression(text);
    if (expression.isEmpty() || !m_db)
        return results;
    Statement count(m_db, "SELECT count(*) FROM pages WHERE pages MATCH ?1");
    count.bind(1, expression);
    if (count.step() == SQLITE_ROW)
        results.total = int(count.integer(0));
    if (failed(count.rc())) {
        results.error = QString::fromUtf8(sqlite3_errmsg(m_db));
        return results;
    }
    // The snippets only for the pages shown.
    Statement hits(m_db, "SELECT hit.rowid, f.path, f.title, hit.snip FROM"
                         " (SELECT rowid, rank, snippet(pages, 0, char(2), char(3), '\xE2\x80\xA6', 24) AS snip"
                         "  FROM pages WHERE pages MATCH ?1 ORDER BY rank LIMIT ?2) AS hit"
                         " JOIN files AS f ON f.id = hit.rowid >> 16 ORDER BY hit.rank");
    // The inner query picks the best pages; the outer one sorts again, because a join need not
    // keep that order. In the snippets char(2) and char(3) enclose the matched words.
    hits.bind(1, expression);
    hits.bind(2, limit);
    while (hits.step() == SQLITE_ROW)
        results.hits.append({hits.text(1), hits.text(2), int(hits.integer(0) & maxPages), hits.text(3)});
    // An error midway drops the hits already collected, so no partial list is returned.
    if (failed(hits.rc())) {
        results.error = QString::fromUtf8(sqlite3_errmsg(m_db));
        results.hits.clear();
    }
    return results;
}

// Leaves out unreadable files, and gives 0 when the query fails.
int PackageIndex::fileCount()
{
    Statement count(m_db, "SELECT count(*) FROM files WHERE damaged = 0");
    return count.step() == SQLITE_ROW ? int(count.integer(0)) : 0;
}
