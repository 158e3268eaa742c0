#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The user's search text in a small language of our own, read by a pure
// function: plain words (each must be on the page), "words in quotes" (next
// to each other, in that order), a word ending in * (at least two letters
// before it: words that begin so) and -word or -"words" (pages without
// them). Everything else is a separator. The result is the index's query:
// fixed SQL and the values bound to it, in which every word is a quoted
// string, so no user text is ever read as FTS5 syntax.
namespace SearchQuery {

constexpr int maxWords = 32; // words looked at, of all kinds
constexpr int maxTextLength = 4000; // characters of the user's text looked at
constexpr int minPrefix = 2; // letters before a star

struct Term {
    QStringList words; // more than one: a phrase
    bool prefix = false; // the last word is the beginning of words
    bool excluded = false;
    bool operator==(const Term &) const = default;
};

struct Query {
    QList<Term> terms;
    // What the index runs: `where` is a condition on the pages table that
    // needs `match` bound as ?1; empty when there is nothing to look for.
    QString match;
    static constexpr char where[] = "pages MATCH ?1";

    bool isEmpty() const { return match.isEmpty(); }
    // Only words to leave out: no page is looked for.
    bool onlyExclusions() const;
    // The words to look for, for messages: excluded ones marked by a minus,
    // phrases in quotes, prefixes with their star.
    QString described() const;
};

Query parse(const QString &text);

// The plain words of a text (letters, digits and marks), at most maxWords.
QStringList words(QStringView text);

} // namespace SearchQuery
