// The search box's text, parsed by our own language into the index's query.
// Invariants: the parser ends; it looks at no more than its word limit; the
// query is made of quoted strings holding only letters, digits, marks and
// blanks, joined by our own operators (AND, OR, NOT, brackets, a star after
// a string); a query with words left out also has words to look for; the
// same text gives the same query.
#include "SearchQuery.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool ok, const char *what, const QString &text, const QString &match)
{
    if (ok)
        return;
    std::fprintf(stderr, "invariant broken: %s\n  text: %s\n  match: %s\n", what, text.toUtf8().constData(),
                 match.toUtf8().constData());
    std::abort();
}

bool isWordCharacter(char32_t c)
{
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

// Walks the expression: strings hold only word characters and blanks;
// outside them, only the operators the parser writes.
bool wellFormed(const QString &match)
{
    const QList<uint> characters = match.toUcs4();
    QString outside;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        if (characters.at(i) != U'"') {
            outside += QChar::fromUcs4(characters.at(i));
            continue;
        }
        ++i;
        for (; i < characters.size() && characters.at(i) != U'"'; ++i)
            if (!isWordCharacter(characters.at(i)) && characters.at(i) != U' ')
                return false;
        if (i >= characters.size())
            return false; // not closed
        outside += QLatin1Char('S');
    }
    for (const QString &token : outside.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        static const QStringList allowed{"S", "AND", "OR", "NOT", "*", "*)", "(S", "S)", "(S)"};
        if (!allowed.contains(token))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const SearchQuery::Query query = SearchQuery::parse(text);
    int words = 0;
    bool wanted = false;
    for (const SearchQuery::Term &term : query.terms) {
        check(!term.words.isEmpty(), "a term without words", text, query.match);
        words += int(term.words.size());
        wanted = wanted || !term.excluded;
        if (term.prefix)
            check(term.words.last().size() >= SearchQuery::minPrefix, "a prefix too short", text, query.match);
    }
    check(words <= SearchQuery::maxWords, "more words than the limit", text, query.match);
    check(query.match.isEmpty() == !wanted, "a query without words to look for", text, query.match);
    check(wellFormed(query.match), "user text outside a quoted string", text, query.match);
    check(SearchQuery::parse(text).match == query.match, "the same text gave another query", text, query.match);
    return 0;
}
