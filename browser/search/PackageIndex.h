#pragma once

#include "PageRanking.h"
#include "TextWorkers.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

struct sqlite3;

// The package's text in an SQLite FTS5 index: every page of every PDF in
// `ebooks/` and every page file (`*.dat`) of the program folder, one row a
// page. The index lives in one file; files are looked at again only when
// their size or time changes, or when they are added or removed. Several
// processes may share the file (write-ahead log, busy wait); one object is
// used by one thread at a time.
class PackageIndex
{
public:
    // Opens the index at `path`, making it when it is missing. An index of
    // an earlier layout is made anew in place; a damaged one, or a file that
    // is not one of our indexes (a link, another program's database), is
    // replaced by a new file and never changed. A folder that cannot be
    // written (or an empty path) gives an index in memory. notice() tells
    // the user which of these happened.
    explicit PackageIndex(const QString &path);
    ~PackageIndex();
    PackageIndex(const PackageIndex &) = delete;
    PackageIndex &operator=(const PackageIndex &) = delete;

    bool inMemory() const { return m_inMemory; }
    // What the user should know about the index ("was damaged and has been
    // made anew"); empty when there is nothing to say. What happened once is
    // said until noticeShown(); where the index is kept, always.
    QString notice() const;
    void noticeShown() { m_madeAnew = false; m_replaced = false; }
    // Why the index is kept in memory; empty when it is on disk.
    const QString &where() const { return m_where; }
    // A statement found the index damaged; rebuild() makes it anew.
    bool isDamaged() const { return m_damaged; }
    void rebuild();

    struct Progress {
        int done = 0;
        int total = 0; // files to read in this refresh
        QString file; // the one just read, relative to the folder
    };
    struct Report {
        int read = 0; // files read (new or changed)
        int removed = 0;
        QStringList damaged; // files that are not readable PDFs, relative to the folder
        QStringList tooSlow; // books whose reading was ended at their time limit
        QStringList locked; // books locked with a password
        QStringList cut; // books with more pages than the index keeps (maxPages)
        bool cancelled = false;
        QString error; // the index could not be written
    };
    // Brings the index up to date with `folder`. Reading a file happens
    // outside any lock; writing its pages is one short transaction. A file
    // is read again when its size, time or change time differ. When the
    // disk will not take the index (full, failing), it is read again into
    // memory and notice() says so: a search never answers from a part.
    Report refresh(const QString &folder, const std::function<void(const Progress &)> &progress = {},
                   const std::atomic_bool *cancel = nullptr);

    // Where refresh() reads books: by default in the calling thread (tests
    // and tools only); with a program, every book is read by its worker
    // processes, several at a time, and never in this process. Set before
    // a refresh, not during one.
    void setWorkers(const TextWorkers::Program &program) { m_workers = program; }

    struct Hit {
        QString file; // relative to the folder: "ebooks/a.pdf", "d73251.dat"
        QString title;
        int page = 0; // 1-based page of a book; 0 for a page file
        QString snippet; // plain text, the words found between markStart and markEnd
        bool operator==(const Hit &) const = default;
    };
    static constexpr char16_t markStart = 0x02;
    static constexpr char16_t markEnd = 0x03;
    struct Results {
        QList<Hit> hits; // best first
        int total = 0; // pages that hold every word
        QString error;
    };
    // The pages that answer the user's `text` (see SearchQuery), best first
    // (bm25), `limit` of them from the `offset`th. Whatever the text holds,
    // it is never read as FTS5 syntax. A search for which `stop` turns true
    // ends early with an error.
    Results search(const QString &text, int limit = 50, int offset = 0, const std::function<bool()> &stop = {});

    // The most pages of a book the index keeps; the rest are not searched.
    static int maxPages();

    // Readable files in the index; -1 when the index cannot answer.
    int fileCount();

private:
    struct Refresh;
    enum class Found { Missing, Ours, Earlier, Damaged, Foreign };
    static Found inspect(const QString &path);
    static bool removeFiles(const QString &path);
    void open(const QString &path);
    void openInMemory(const QString &why);
    bool prepare();
    Report refreshOnce(const QString &folder, const std::function<void(const Progress &)> &progress);
    void close();
    bool exec(const char *sql);
    bool failed(int rc);
    QString lastError() const;
    QString openFailure(const QString &path, int rc) const;
    void removeGone(Refresh &refresh);
    void mergeAfter(const Refresh &refresh);
    bool store(Refresh &refresh, const PackageFiles::FileOnDisk &file, const PackageFiles::Extracted &text);
    void readBooks(Refresh &refresh, const QList<const PackageFiles::FileOnDisk *> &books);
    static int waitWhileBusy(void *index, int attempt);

    QString m_path;
    sqlite3 *m_db = nullptr;
    bool m_inMemory = false;
    bool m_damaged = false;
    bool m_madeAnew = false;
    bool m_replaced = false; // a file not ours was in the index's place
    bool m_diskFailed = false; // a write failed for want of space or by the disk
    QString m_failure; // SQLite's message for the last failure
    QString m_where; // why the index is in memory
    const std::atomic_bool *m_cancel = nullptr; // of the refresh running
    TextWorkers::Program m_workers;
    PageRanking m_ranking;
    bool m_ranks = false; // m_ranking's function is installed
};
