#pragma once

#include <QtGlobal>

#include <vector>

struct sqlite3;

// Ranks the pages a match finds as FTS5's bm25 does (k1 1.2, b 0.75), with
// the pages' lengths held in memory: bm25 looks up each page's length in
// the index, one lookup for each page found, which for a word on thousands
// of pages costs far more than the rest of the search. The lengths are read
// once, and again only when the index has changed.
class PageRanking
{
public:
    // The SQL function: page_rank(pages), higher is better.
    static constexpr char function[] = "page_rank";

    // Adds the function and page_snippet (PageSnippet) to `db`, once per
    // connection; false when the index's SQLite cannot have them, and
    // searches use bm25 and snippet().
    bool install(sqlite3 *db);
    // Reads the lengths when the index has changed since they were read;
    // false when they cannot be read (the function must not be used).
    bool update(sqlite3 *db);

    // Tokens on the page of row `page`; -1 when not known.
    int lengthOf(qint64 page) const
    {
        const qint64 file = page >> pageBits;
        if (file < 0 || file >= qint64(m_files.size()))
            return -1;
        const File &known = m_files[size_t(file)];
        const qint64 at = (page & pageMask) - known.firstPage;
        return at >= 0 && at < known.pages ? m_lengths[size_t(known.first + at)] : -1;
    }

private:
    // A row id is the file's id above pageBits and the page below (as the
    // index numbers them); the lengths lie in rows of each file's pages,
    // looked up without hashing (a search looks up every page found).
    static constexpr int pageBits = 24;
    static constexpr qint64 pageMask = (qint64(1) << pageBits) - 1;
    static constexpr qint64 maxFiles = qint64(1) << 22; // ids beyond are asked of FTS5
    struct File {
        qint64 first = 0; // in m_lengths
        int firstPage = 0;
        int pages = 0;
    };
    std::vector<File> m_files; // by file id
    std::vector<int> m_lengths; // tokens of each page; -1 for a page not in the index
    qint64 m_version = -1; // the index's data version and changes when read
    qint64 m_changes = -1;
};
