#pragma once

// Finds sentences of a shipped text that offer a reseller a right the
// licence does not give: each forbidden act of corvane::resale::rights() has
// the phrasings that claim it. A sentence that says "not", "no" or "never"
// states a limit, not a right.

#include "ResaleTerms.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace licenceclaims {

inline const QHash<QString, QList<QRegularExpression>> &claimPatterns()
{
    const auto re = [](const char *pattern) {
        return QRegularExpression(QString::fromLatin1(pattern), QRegularExpression::CaseInsensitiveOption);
    };
    static const QHash<QString, QList<QRegularExpression>> patterns = {
        {QStringLiteral("separate-titles"),
         {re("\\b(sell|resell|give|offer|license)\\w*\\b.*\\b(any|single|individual|separate|each|every) "
             "(title|e-?book|book|program)s?\\b"),
          re("\\b(titles?|e-?books?|books|programs?)\\b.*\\b(on (its|their) own|one by one|separately|alone)\\b"),
          re("\\b(give|hand)\\w*\\b.*\\b(titles?|e-?books?|books|programs?)\\b.*\\baway\\b"),
          re("\\b(every|each|any) (title|e-?book|book|program|one of them)\\b.*\\b(resell|rights)\\b"),
          re("\\b(sell|give|offer)\\w*\\b.*\\bthe (titles|e-?books|books|programs)\\b.*\\b(with|together with) "
             "your (own|other)\\b")}},
        // A price the reseller sets without the minimum is a price below it.
        {QStringLiteral("below-minimum"),
         {re("\\b(any|a|the|your own) price (you|of your)\\b(?!.*\\bminimum\\b)"),
          re("\\bat (any|your own) price\\b(?!.*\\bminimum\\b)"), re("\\bbelow\\b.*\\bprice\\b")}},
        {QStringLiteral("change"),
         {re("\\b(change|edit|rewrite|adapt|translate|rebrand|rename)\\w*\\b.*\\b(e-?books?|books?|titles?)\\b"),
          re("\\buse the (e-?books|books|titles)\\b.*\\b(newsletter|articles?|content)\\b"),
          re("\\b(your own|your) name\\b.*\\bauthor\\b")}},
        {QStringLiteral("rent"), {re("\\b(rent|lease|lend)\\w*\\b")}},
    };
    return patterns;
}

// The forbidden acts (ids of corvane::resale::rights()) that sentence claims.
inline QStringList claimsIn(const QString &sentence)
{
    static const QRegularExpression negation(QStringLiteral("\\b(not|no|never|nor|cannot)\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    if (negation.match(sentence).hasMatch())
        return found;
    for (const corvane::resale::Right &right : corvane::resale::rights()) {
        if (right.allowed)
            continue;
        for (const QRegularExpression &pattern : claimPatterns().value(right.id)) {
            if (pattern.match(sentence).hasMatch()) {
                found << right.id;
                break;
            }
        }
    }
    return found;
}

// The visible text of an HTML page, as sentences: tags, style sheets, scripts
// and comments removed, the common character references decoded. Each list
// item, cell and paragraph ends a sentence.
inline QStringList sentencesOf(const QString &html)
{
    QString text = html;
    static const QRegularExpression hidden(QStringLiteral("<(style|script)\\b.*?</\\1>|<!--.*?-->"),
                                           QRegularExpression::DotMatchesEverythingOption
                                               | QRegularExpression::CaseInsensitiveOption);
    text.remove(hidden);
    static const QRegularExpression blockEnd(QStringLiteral("</?(p|td|tr|li|br|div|h[1-6]|table|title)\\b[^>]*>"),
                                             QRegularExpression::CaseInsensitiveOption);
    text.replace(blockEnd, QStringLiteral(". "));
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    text.remove(tag);
    text.replace(QLatin1String("&amp;"), QLatin1String("&")).replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    text.replace(QLatin1String("&bull;"), QLatin1String(". ")).replace(QLatin1String("&quot;"), QLatin1String("\""));
    QStringList sentences;
    static const QRegularExpression end(QStringLiteral("[.!?:;]\\s+"));
    for (const QString &piece : text.split(end)) {
        const QString sentence = piece.simplified();
        if (!sentence.isEmpty())
            sentences << sentence;
    }
    return sentences;
}

} // namespace licenceclaims
