/*
 * Turns invisible characters in names into readable text and can isolate a name's direction.
 */
#include "BookNames.h"

namespace BookNames {

QString escaped(const QString &name)
{
    QString shown;
    shown.reserve(name.size());
    for (const QChar c : name) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            shown += QStringLiteral("<U+%1>").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        else
            shown += c;
    }
    return shown;
}

QString inSentence(const QString &name)
{
    // escaped() has already spelled out any U+2069 in the name, so the name cannot end the isolate
    // early.
    return QChar(0x2068) + escaped(name) + QChar(0x2069);
}

} // namespace BookNames
