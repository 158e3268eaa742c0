#include "PackageIndex.h"

#include "IndexDatabase.h"
#include "PackageFiles.h"
#include "TextWorkers.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>

using namespace IndexDatabase;
using namespace PackageFiles;

// What one refresh has found and done so far.
struct PackageIndex::Refresh {
    Report report;
    QHash<QString, FileOnDisk> onDisk; // by relative path
    QHash<QString, FileOnDisk> stored; // as the index knows them: stamps only
    int toRead = 0;
    std::function<void(const Progress &)> progress;
    QString noWorker; // why the books were not read: said once the page files are
};

PackageIndex::Report PackageIndex::refresh(const QString &folder, const std::function<void(const Progress &)> &progress,
                                           const std::atomic_bool *cancel)
{
    m_cancel = cancel;
    m_diskFailed = false;
    Report report = refreshOnce(folder, progress);
    if (!report.error.isEmpty() && m_diskFailed && !m_inMemory && !report.cancelled) {
        // What is on disk holds only part of the package: searched, it
        // would find some pages and not others. The index is read again
        // into memory, as when the cache folder cannot be written.
        qCWarning(lcIndex) << "the index cannot be written:" << report.error;
        const QString why = report.error;
        openInMemory(why);
        m_cancel = cancel;
        report = refreshOnce(folder, progress);
    }
    m_cancel = nullptr;
    return report;
}

PackageIndex::Report PackageIndex::refreshOnce(const QString &folder,
                                               const std::function<void(const Progress &)> &progress)
{
    const std::atomic_bool *cancel = m_cancel;
    const auto cancelled = [cancel] { return cancel && cancel->load(); };
    Refresh refresh;
    refresh.progress = progress;
    for (const FileOnDisk &file : filesOf(folder))
        refresh.onDisk.insert(file.relative, file);
    {
        Statement list(m_db, "SELECT path, size, time, changed FROM files");
        while (list.step() == SQLITE_ROW)
            refresh.stored.insert(list.text(0), {list.text(0), {}, list.integer(1), list.integer(2), list.integer(3)});
        if (failed(list.rc())) {
            refresh.report.error = lastError();
            return refresh.report;
        }
    }
    removeGone(refresh);

    // New and changed files; the list of files is in path order, and so is
    // the order in which they are read.
    QList<const FileOnDisk *> books;
    QList<const FileOnDisk *> pageFiles;
    QList<FileOnDisk> ordered = refresh.onDisk.values();
    std::sort(ordered.begin(), ordered.end(),
              [](const FileOnDisk &a, const FileOnDisk &b) { return a.relative < b.relative; });
    for (const FileOnDisk &file : std::as_const(ordered)) {
        const auto known = refresh.stored.constFind(file.relative);
        if (known == refresh.stored.cend() || known->size != file.size || known->time != file.time
            || known->changed != file.changed)
            (file.book ? books : pageFiles).append(&file);
    }
    refresh.toRead = int(books.size() + pageFiles.size());

    if (refresh.report.error.isEmpty())
        readBooks(refresh, books);
    // Page files are the package's own HTML, read here.
    for (const FileOnDisk *file : std::as_const(pageFiles)) {
        if (!refresh.report.error.isEmpty())
            break;
        if (cancelled()) {
            refresh.report.cancelled = true;
            break;
        }
        store(refresh, *file, readPageFile(QFileInfo(file->absolute)));
    }
    if (refresh.report.error.isEmpty())
        refresh.report.error = refresh.noWorker;
    mergeAfter(refresh);
    if (m_ranks) // the pages' lengths read here, in the background, not by the first search
        m_ranking.update(m_db);

    Statement skipped(m_db, "SELECT path, damaged, cut FROM files WHERE damaged <> 0 OR cut <> 0 ORDER BY path");
    while (skipped.step() == SQLITE_ROW) {
        const qint64 why = skipped.integer(1);
        if (skipped.integer(2) != 0)
            refresh.report.cut.append(skipped.text(0));
        if (why != 0)
            (why == damagedTooSlow ? refresh.report.tooSlow
             : why == damagedLocked ? refresh.report.locked
                                     : refresh.report.damaged)
                .append(skipped.text(0));
    }
    if (failed(skipped.rc()) && refresh.report.error.isEmpty())
        refresh.report.error = lastError();
    qCDebug(lcIndex) << "refreshed" << folder << "read" << refresh.report.read << "removed" << refresh.report.removed
                     << "damaged" << refresh.report.damaged << refresh.report.error;
    return refresh.report;
}

// After many files were read or removed (a first build), the index's parts
// written one file at a time are merged into one: a search then reads one
// list for each word instead of many. Small changes are left to FTS5's own
// merging as it writes.
void PackageIndex::mergeAfter(const Refresh &refresh)
{
    const qsizetype changed = refresh.report.read + refresh.report.removed;
    if (!refresh.report.error.isEmpty() || refresh.report.cancelled || changed * 4 < refresh.onDisk.size()
        || changed == 0)
        return;
    // Closing the window does not wait for it: a cancel ends it, unmerged.
    sqlite3_progress_handler(
        m_db, 1000, [](void *cancel) { return cancel && static_cast<const std::atomic_bool *>(cancel)->load() ? 1 : 0; },
        const_cast<std::atomic_bool *>(m_cancel));
    if (!exec("INSERT INTO pages(pages) VALUES('optimize')"))
        qCWarning(lcIndex) << "the index's parts were not merged:" << lastError();
    sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
}

// Files gone from the folder leave the index, each in a transaction.
void PackageIndex::removeGone(Refresh &refresh)
{
    Statement find(m_db, "SELECT id FROM files WHERE path = ?1");
    Statement dropPages(m_db, "DELETE FROM pages WHERE rowid BETWEEN ?1 AND ?2");
    Statement dropFile(m_db, "DELETE FROM files WHERE id = ?1");
    for (auto it = refresh.stored.cbegin(); it != refresh.stored.cend(); ++it) {
        if (refresh.onDisk.contains(it.key()))
            continue;
        if (!exec("BEGIN IMMEDIATE")) {
            refresh.report.error = lastError();
            return;
        }
        find.bind(1, it.key());
        bool ok = true;
        bool found = false;
        if (find.step() == SQLITE_ROW) { // else another process removed it
            found = true;
            const qint64 id = find.integer(0);
            dropPages.bind(1, id << pageBits);
            dropPages.bind(2, (id << pageBits) | IndexDatabase::maxPages);
            dropFile.bind(1, id);
            ok = !failed(dropPages.step()) && !failed(dropFile.step());
            dropPages.reset();
            dropFile.reset();
        }
        ok = ok && !failed(find.rc());
        find.reset();
        if (!ok || !exec("COMMIT")) {
            refresh.report.error = lastError();
            exec("ROLLBACK");
            return;
        }
        if (found)
            ++refresh.report.removed;
    }
}

// Stores one file's text in a transaction of its own; false on an error.
bool PackageIndex::store(Refresh &refresh, const FileOnDisk &file, const Extracted &text)
{
    Report &report = refresh.report;
    // Another process may have read the same file meanwhile.
    if (!exec("BEGIN IMMEDIATE")) {
        report.error = lastError();
        return false;
    }
    Statement current(m_db, "SELECT id, size, time, changed FROM files WHERE path = ?1");
    current.bind(1, file.relative);
    qint64 id = -1;
    bool upToDate = false;
    if (current.step() == SQLITE_ROW) {
        id = current.integer(0);
        upToDate = current.integer(1) == file.size && current.integer(2) == file.time
                   && current.integer(3) == file.changed;
    }
    bool ok = !failed(current.rc());
    if (ok && !upToDate) {
        const qint64 damaged = text.readable ? 0
                               : text.tooSlow ? damagedTooSlow
                               : text.locked  ? damagedLocked
                                              : damagedUnreadable;
        const QString title = text.readable ? text.title : QFileInfo(file.absolute).fileName();
        if (id >= 0) {
            Statement dropPages(m_db, "DELETE FROM pages WHERE rowid BETWEEN ?1 AND ?2");
            dropPages.bind(1, id << pageBits);
            dropPages.bind(2, (id << pageBits) | IndexDatabase::maxPages);
            ok = !failed(dropPages.step());
        }
        Statement write(m_db, id >= 0 ? "UPDATE files SET size = ?2, time = ?3, changed = ?4, title = ?5, damaged = ?6,"
                                        " cut = ?7 WHERE id = ?1"
                                      : "INSERT INTO files(path, size, time, changed, title, damaged, cut)"
                                        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        if (id >= 0)
            write.bind(1, id);
        else
            write.bind(1, file.relative);
        write.bind(2, file.size);
        write.bind(3, file.time);
        write.bind(4, file.changed);
        write.bind(5, title);
        write.bind(6, damaged);
        write.bind(7, text.cut ? 1 : 0);
        ok = ok && !failed(write.step());
        if (ok && id < 0)
            id = sqlite3_last_insert_rowid(m_db);
        Statement insertPage(m_db, "INSERT INTO pages(rowid, body) VALUES (?1, ?2)");
        const int firstPage = file.book ? 1 : 0;
        const int pages = int(std::min<qsizetype>(text.pages.size(), IndexDatabase::maxPages));
        for (int page = 0; ok && page < pages; ++page) {
            insertPage.bind(1, (id << pageBits) | (page + firstPage));
            insertPage.bind(2, text.pages.at(page));
            ok = !failed(insertPage.step());
            insertPage.reset();
        }
    }
    if (!ok || !exec("COMMIT")) {
        report.error = lastError();
        exec("ROLLBACK");
        return false;
    }
    ++report.read;
    if (refresh.progress)
        refresh.progress({report.read, refresh.toRead, file.relative});
    return true;
}

// Books are read by the worker processes when there is a worker program,
// every one of them: a book that crashes or hangs the PDF library ends only
// its worker. Without a program (tests, tools) they are read here.
void PackageIndex::readBooks(Refresh &refresh, const QList<const FileOnDisk *> &books)
{
    const TextWorkers::Program &workers = m_workers;
    if (!workers.usable()) {
        for (const FileOnDisk *file : books) {
            if (m_cancel && m_cancel->load()) {
                refresh.report.cancelled = true;
                return;
            }
            if (!store(refresh, *file, readBook(QFileInfo(file->absolute), IndexDatabase::maxPages)))
                return;
        }
        return;
    }
    QStringList paths;
    for (const FileOnDisk *file : books)
        paths << file->absolute;
    QString startError;
    const QList<int> left = TextWorkers::read(
        workers, paths, IndexDatabase::maxPages, [&](int book, const Extracted &text) { return store(refresh, *books.at(book), text); },
        m_cancel, &startError);
    if (left.isEmpty() || !refresh.report.error.isEmpty())
        return;
    if (m_cancel && m_cancel->load())
        refresh.report.cancelled = true;
    else
        refresh.noWorker = tr("the program that reads the eBooks could not be started (%1)").arg(startError);
}

