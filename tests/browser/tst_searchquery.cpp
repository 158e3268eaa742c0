// The search box's language, read by our own parser: what each kind of text
// becomes in the index's query, and that hostile text around the operators
// stays words in quoted strings.

#include "SearchQuery.h"

#include <QRegularExpression>
#include <QTest>

using SearchQuery::Term;

// QTest keeps the cells of a data table by their meta type, so a list of terms needs one before it
// can be a column. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(QList<Term>)

namespace {

// The braces fill a Term in order: its words, whether the last word is a prefix, whether the term
// is excluded.
Term word(const QString &text)
{
    return {{text}, false, false};
}
Term phrase(const QStringList &words)
{
    return {words, false, false};
}
Term prefix(const QString &text)
{
    return {{text}, true, false};
}
// Takes its term by value and wraps whatever the other helpers build: without(prefix("box")) is
// both a prefix and excluded.
Term without(Term term)
{
    term.excluded = true;
    return term;
}

// What is left of an FTS5 expression once its quoted strings are taken out:
// only our own operators, brackets and stars.
QString syntaxOutsideStrings(const QString &match)
{
    // A doubled quote inside a string belongs to the string, as FTS5 escapes it. ("receipts") NOT
    // ("paper") leaves () NOT (), while a quote without its partner stays in the rest and fails
    // the callers' check.
    QString rest = match;
    rest.remove(QRegularExpression(QStringLiteral("\"(?:[^\"]|\"\")*\"")));
    return rest.simplified();
}

} // namespace

class tst_SearchQuery : public QObject
{
    Q_OBJECT

private slots:
    // Each row holds the typed text, the terms it must parse to and the FTS5 expression built from
    // them. Terms and expression are checked apart because they can differ in order and in what
    // they keep.
    void parsesTheLanguage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<Term>>("terms");
        QTest::addColumn<QString>("match");
        QTest::newRow("plain words") << "paper receipts" << QList<Term>{word("paper"), word("receipts")}
                                     << "\"paper\" AND \"receipts\"";
        QTest::newRow("phrase") << "\"paper receipts\"" << QList<Term>{phrase({"paper", "receipts"})}
                                << "\"paper receipts\"";
        QTest::newRow("phrase and word") << "keep \"paper receipts\" box"
                                         << QList<Term>{word("keep"), phrase({"paper", "receipts"}), word("box")}
                                         << "\"keep\" AND \"paper receipts\" AND \"box\"";
        // A phrase of one word equals a plain word, in its term and in the query.
        QTest::newRow("one-word phrase") << "\"receipts\"" << QList<Term>{phrase({"receipts"})} << "\"receipts\"";
        // An open quote runs to the end of the text.
        QTest::newRow("phrase not closed") << "\"paper receipts" << QList<Term>{phrase({"paper", "receipts"})}
                                           << "\"paper receipts\"";
        QTest::newRow("prefix") << "rece*" << QList<Term>{prefix("rece")} << "\"rece\" *";
        QTest::newRow("prefix of two letters") << "re*" << QList<Term>{prefix("re")} << "\"re\" *";
        // Below two letters the star is dropped and the letter is searched as a whole word.
        QTest::newRow("one letter is no prefix") << "r*" << QList<Term>{word("r")} << "\"r\"";
        QTest::newRow("star alone") << "*" << QList<Term>{} << "";
        QTest::newRow("star before a word") << "*rece" << QList<Term>{word("rece")} << "\"rece\"";
        // The star directly after the closing quote applies to the phrase's last word, as FTS5
        // reads it: "paper" whole, then a word starting with "rece".
        QTest::newRow("phrase with prefix") << "\"paper rece\"*" << QList<Term>{{{"paper", "rece"}, true, false}}
                                            << "\"paper rece\" *";
        QTest::newRow("exclusion") << "receipts -paper" << QList<Term>{word("receipts"), without(word("paper"))}
                                   << "(\"receipts\") NOT (\"paper\")";
        // The excluded terms are joined by OR, so either one rules a text out. Their brackets are
        // needed: NOT binds tighter than OR in FTS5, and without them "box" * would add matches
        // instead of removing them.
        QTest::newRow("excluded phrase and prefix")
            << "tax -\"paper receipts\" -box*"
            << QList<Term>{word("tax"), without(phrase({"paper", "receipts"})), without(prefix("box"))}
            << "(\"tax\") NOT (\"paper receipts\" OR \"box\" *)";
        // FTS5's NOT needs something on its left, so exclusions alone give an empty expression,
        // though the term itself is still reported.
        QTest::newRow("only exclusions") << "-paper" << QList<Term>{without(word("paper"))} << "";
        // A minus excludes only at the start of a word; inside one it merely separates, so "mail"
        // stays wanted.
        QTest::newRow("hyphen inside a word") << "e-mail" << QList<Term>{word("e"), word("mail")}
                                              << "\"e\" AND \"mail\"";
        QTest::newRow("minus alone") << "- paper" << QList<Term>{word("paper")} << "\"paper\"";
        // A second minus cancels the exclusion rather than being skipped.
        QTest::newRow("double minus") << "--paper" << QList<Term>{word("paper")} << "\"paper\"";
        // Repeats are found without regard to case, and the first spelling is the one kept.
        QTest::newRow("repeated word") << "Paper paper" << QList<Term>{word("Paper")} << "\"Paper\"";
        QTest::newRow("accents kept") << QString::fromUtf8("caf\xC3\xA9*") << QList<Term>{prefix(QString::fromUtf8("caf\xC3\xA9"))}
                                      << QString::fromUtf8("\"caf\xC3\xA9\" *");
        // Hostile text around the operators: FTS5's own syntax is words.
        QTest::newRow("FTS operators") << "a OR b NOT c" << QList<Term>{word("a"), word("OR"), word("b"), word("NOT"), word("c")}
                                       << "\"a\" AND \"OR\" AND \"b\" AND \"NOT\" AND \"c\"";
        QTest::newRow("NEAR group") << "NEAR(a b, 2)" << QList<Term>{word("NEAR"), word("a"), word("b"), word("2")}
                                    << "\"NEAR\" AND \"a\" AND \"b\" AND \"2\"";
        // The colon ends the word, so the minus covers "body" alone. "secret" is wanted and moves
        // to the front of the expression, although it was typed last.
        QTest::newRow("column filter") << "-body:secret" << QList<Term>{without(word("body")), word("secret")}
                                       << "(\"secret\") NOT (\"body\")";
        // The doubled quote is no escape in the typed language: it closes one phrase and opens the
        // next.
        QTest::newRow("quote inside a phrase") << "\"a\"\"b\"" << QList<Term>{phrase({"a"}), phrase({"b"})}
                                               << "\"a\" AND \"b\"";
        QTest::newRow("brackets and caret") << "(^paper*)" << QList<Term>{prefix("paper")} << "\"paper\" *";
        QTest::newRow("SQL") << "'); DROP TABLE files; --" << QList<Term>{word("DROP"), word("TABLE"), word("files")}
                             << "\"DROP\" AND \"TABLE\" AND \"files\"";
        // Control characters separate words as spaces do, and the minus after the space still
        // excludes.
        QTest::newRow("control characters") << QStringLiteral("pa\x01per\x02 -re\x03")
                                            << QList<Term>{word("pa"), word("per"), without(word("re"))}
                                            << "(\"pa\" AND \"per\") NOT (\"re\")";
        // The star ends the word before it as a prefix, and the letters after it begin a new word.
        QTest::newRow("star between letters") << "pa*per" << QList<Term>{prefix("pa"), word("per")}
                                              << "\"pa\" * AND \"per\"";
    }
    void parsesTheLanguage()
    {
        QFETCH(QString, text);
        QFETCH(QList<Term>, terms);
        QFETCH(QString, match);
        const SearchQuery::Query query = SearchQuery::parse(text);
        QCOMPARE(query.terms, terms);
        QCOMPARE(query.match, match);
        // With the strings gone, only operators, brackets and stars may remain: () NOT () shrinks
        // to blanks and trims to nothing. Any letter of the user's text outside quotes would be
        // left over and fail the row.
        QVERIFY(syntaxOutsideStrings(query.match).remove(QRegularExpression(QStringLiteral("AND|NOT|OR|[()*]")))
                    .trimmed()
                    .isEmpty());
    }

    // However long or odd the text, the query stays bounded and every user
    // character stays inside a quoted string.
    void hostileTextStaysBounded_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("10,000 letters") << QString(10000, QLatin1Char('a'));
        QTest::newRow("many words") << QStringLiteral("harbour ").repeated(500);
        QTest::newRow("many phrases") << QStringLiteral("\"a b\" ").repeated(500);
        // The copies meet without a space, so the text reads x -yx -yx and so on, ending in -y.
        QTest::newRow("many exclusions") << QStringLiteral("x -y").repeated(500);
        QTest::newRow("quotes only") << QString(3000, QLatin1Char('"'));
        QTest::newRow("stars and minuses") << QStringLiteral("-*-*\"*-").repeated(300);
        // Both characters lie outside the basic plane and take two QChars each, so a cut by length
        // could fall between the halves of a pair.
        QTest::newRow("surrogates") << QString::fromUtf8("\xF0\x9D\x90\x80\xF0\x9F\x98\x80 ").repeated(300);
        // A high surrogate with no low one after it is not valid UTF-16, yet a QString can hold
        // it.
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + QStringLiteral("abc*");
    }
    void hostileTextStaysBounded()
    {
        QFETCH(QString, text);
        const SearchQuery::Query query = SearchQuery::parse(text);
        // Words are counted, not terms, since one phrase can hold many.
        int words = 0;
        for (const Term &term : query.terms)
            words += int(term.words.size());
        QVERIFY(words <= SearchQuery::maxWords);
        // The allowance of 16 characters a word is for what the query adds around it: two quotes
        // and " AND " already make 7.
        QVERIFY(query.match.size() <= SearchQuery::maxTextLength + 16 * SearchQuery::maxWords);
        QVERIFY(syntaxOutsideStrings(query.match).remove(QRegularExpression(QStringLiteral("AND|NOT|OR|[()*]")))
                    .trimmed()
                    .isEmpty());
    }
};

// The parser runs here without any application object.
QTEST_APPLESS_MAIN(tst_SearchQuery)
#include "tst_searchquery.moc"
