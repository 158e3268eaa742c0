#pragma once

#include <QHash>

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

    // Adds the function to `db` (once per connection); false when the
    // index's SQLite cannot have it, and searches rank by bm25.
    bool install(sqlite3 *db);
    // Reads the lengths when the index has changed since they were read;
    // false when they cannot be read (the function must not be used).
    bool update(sqlite3 *db);
    void forget() { m_version = -1; }

    int lengthOf(qint64 page) const { return m_lengths.value(page, -1); }

private:
    QHash<qint64, int> m_lengths; // tokens of each page, by row id
    qint64 m_version = -1; // the index's data version and changes when read
    qint64 m_changes = -1;
};
