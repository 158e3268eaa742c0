/*
 * Reads search text into terms and writes them as one FTS5 expression. Reader walks the text once:
 * terms() finds where a term begins, take() reads it and moves past it, add() drops repeats and
 * counts words against the limit. parse() and words() each make their own Reader, since its
 * position only runs forward and a second terms() would not start over.
 */
#include "SearchQuery.h"

#include <QSet>

namespace SearchQuery {

namespace {

bool isWordCharacter(char32_t c)
{
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

// A word as an FTS5 string: in double quotes, a quote inside doubled. The
// words hold only letters, digits and marks; the quoting is what makes that
// not matter.
QString quoted(const QStringList &words)
{
    QString joined = words.join(QLatin1Char(' '));
    joined.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + joined + QLatin1Char('"');
}

QString expression(const Term &term)
{
    // The star stands outside the quotes, where FTS5 reads it as a prefix mark on the last word:
    // rece* becomes "rece" *.
    return quoted(term.words) + (term.prefix ? QLatin1String(" *") : QLatin1String());
}

class Reader
{
public:
    explicit Reader(QStringView text)
        : m_text(text.left(maxTextLength).toUcs4())
    {
    }

    QList<Term> terms()
    {
        while (m_at < m_text.size() && m_count < maxWords) {
            const char32_t c = m_text.at(m_at);
            // A minus counts only at the start or after a blank: well-known gives two wanted
            // words, well -known leaves out known.
            const bool tokenStart = m_at == 0 || QChar::isSpace(m_text.at(m_at - 1));
            if (c == U'-' && tokenStart && m_at + 1 < m_text.size()
                && (m_text.at(m_at + 1) == U'"' || isWordCharacter(m_text.at(m_at + 1)))) {
                ++m_at;
                take(true);
            } else if (c == U'"' || isWordCharacter(c)) {
                take(false);
            } else {
                ++m_at;
            }
        }
        return m_terms;
    }

private:
    // A phrase in quotes, or the word characters up to the next separator.
    void take(bool excluded)
    {
        Term term;
        term.excluded = excluded;
        if (m_text.at(m_at) == U'"') {
            const qsizetype end = m_text.indexOf(U'"', m_at + 1);
            // An unclosed quote runs to the end of the text; m_at then lands one past it, so it
            // must be tested against the size before each read.
            const qsizetype stop = end < 0 ? m_text.size() : end;
            term.words = wordsIn(m_at + 1, stop);
            m_at = stop + 1;
            term.prefix = starFollows() && !term.words.isEmpty() && term.words.last().size() >= minPrefix;
        } else {
            qsizetype stop = m_at;
            while (stop < m_text.size() && isWordCharacter(m_text.at(stop)))
                ++stop;
            term.words = wordsIn(m_at, stop);
            m_at = stop;
            // last() needs a word: this branch starts on a word character with room under
            // maxWords, so wordsIn finds one. A star after a single letter is consumed but
            // ignored.
            term.prefix = starFollows() && term.words.last().size() >= minPrefix;
        }
        if (!term.words.isEmpty())
            add(term);
    }

    bool starFollows()
    {
        if (m_at < m_text.size() && m_text.at(m_at) == U'*') {
            ++m_at;
            return true;
        }
        return false;
    }

    QStringList wordsIn(qsizetype from, qsizetype to)
    {
        QStringList found;
        QString word;
        // i goes one past the range to close a last word. The limit also cuts phrases: with 30
        // words counted, one of five keeps its first two.
        for (qsizetype i = from; i <= to && m_count + found.size() < maxWords; ++i) {
            if (i < to && isWordCharacter(m_text.at(i))) {
                word += QStringView(QChar::fromUcs4(m_text.at(i)));
            } else if (!word.isEmpty()) {
                found << word;
                word.clear();
            }
        }
        return found;
    }

    void add(const Term &term)
    {
        // The same term twice says nothing more.
        const QString key = expression(term).toCaseFolded() + (term.excluded ? QLatin1String("-") : QLatin1String());
        // Case is folded, so Fox and fox are one term, while the minus keeps fox and -fox apart.
        if (m_seen.contains(key))
            return;
        m_seen.insert(key);
        m_count += int(term.words.size());
        m_terms << term;
    }

    const QList<uint> m_text;
    qsizetype m_at = 0;
    int m_count = 0;
    QList<Term> m_terms;
    QSet<QString> m_seen;
};

} // namespace

bool Query::onlyExclusions() const
{
    return !terms.isEmpty() && match.isEmpty();
}

QString Query::described() const
{
    QStringList parts;
    for (const Term &term : terms) {
        QString part = term.words.join(QLatin1Char(' '));
        if (term.words.size() > 1)
            part = QLatin1Char('"') + part + QLatin1Char('"');
        if (term.prefix)
            part += QLatin1Char('*');
        if (term.excluded)
            part.prepend(QLatin1Char('-'));
        parts << part;
    }
    return parts.join(QLatin1Char(' '));
}

Query parse(const QString &text)
{
    Query query;
    query.terms = Reader(text).terms();
    QStringList wanted;
    QStringList unwanted;
    for (const Term &term : std::as_const(query.terms))
        (term.excluded ? unwanted : wanted) << expression(term);
    // FTS5 needs something to look for before NOT.
    if (wanted.isEmpty())
        return query;
    query.match = wanted.join(QLatin1String(" AND "));
    // NOT binds tighter than AND in FTS5, hence the brackets: cat dog -fox -hen gives ("cat" AND
    // "dog") NOT ("fox" OR "hen").
    if (!unwanted.isEmpty())
        query.match = QLatin1Char('(') + query.match + QLatin1String(") NOT (") + unwanted.join(QLatin1String(" OR "))
                      + QLatin1Char(')');
    return query;
}

QStringList words(QStringView text)
{
    QStringList found;
    // Repeated terms are dropped, but not words shared by different terms: fox "red fox" gives
    // fox, red, fox.
    for (const Term &term : Reader(text).terms())
        if (!term.excluded)
            found += term.words;
    return found;
}

} // namespace SearchQuery
