#pragma once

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
    // Opens the index at `path`, making it when it is missing. A file that is
    // damaged or of another layout is made anew; a folder that cannot be
    // written (or an empty path) gives an index in memory. notice() tells the
    // user which of these happened.
    explicit PackageIndex(const QString &path);
    ~PackageIndex();
    PackageIndex(const PackageIndex &) = delete;
    PackageIndex &operator=(const PackageIndex &) = delete;

    bool inMemory() const { return m_inMemory; }
    // What the user should know about the index ("was damaged and has been
    // made anew"); empty when there is nothing to say.
    QString notice() const { return m_notice; }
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
        bool cancelled = false;
        QString error; // the index could not be written
    };
    // Brings the index up to date with `folder`. Reading a file happens
    // outside any lock; writing its pages is one short transaction.
    Report refresh(const QString &folder, const std::function<void(const Progress &)> &progress = {},
                   const std::atomic_bool *cancel = nullptr);

    // Where refresh() reads books: by default in the calling thread; a
    // program set here reads them in worker processes, several at a time.
    // Set once, before any refresh, by the program that can serve them.
    static void setWorkers(const TextWorkers::Program &program) { s_workers = program; }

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
    // The pages that hold every word of `text`, best first (bm25). The text
    // is plain words whatever it holds: quotes, operators, column names and
    // brackets are only words or separators.
    Results search(const QString &text, int limit = 50);

    // The words of the user's text, at most maxWords of them.
    static QStringList words(const QString &text);
    // The FTS5 query for those words: each a quoted string, all required.
    static QString matchExpression(const QString &text);
    static constexpr int maxWords = 32;

    int fileCount();

private:
    void open(const QString &path);
    bool prepare();
    void close();
    bool exec(const char *sql);
    bool failed(int rc);

    QString m_path;
    sqlite3 *m_db = nullptr;
    bool m_inMemory = false;
    bool m_damaged = false;
    QString m_notice;
    static inline TextWorkers::Program s_workers;
};
