#pragma once

// Whether right-to-left characters in a name leak into the sentence around
// it: lays the text out on one line, as a label shows it, and checks that the
// given words, in the order they follow each other in the text, each read
// left to right and stand left to right of each other.

#include <QFont>
#include <QStringList>
#include <QTextLayout>

inline bool readsLeftToRight(const QString &text, const QFont &font, const QStringList &words)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return false;
    qreal previousEnd = -1e9;
    qsizetype from = 0;
    for (const QString &word : words) {
        const qsizetype at = text.indexOf(word, from);
        if (at < 0)
            return false;
        const qreal start = line.cursorToX(int(at));
        const qreal end = line.cursorToX(int(at + word.size()));
        if (!(start < end) || start < previousEnd)
            return false;
        previousEnd = end;
        from = at + word.size();
    }
    return true;
}

// The same text with the isolating marks (U+2066..U+2069) taken out: what a
// window without them would show.
inline QString withoutIsolates(QString text)
{
    for (const char16_t mark : {u'\u2066', u'\u2067', u'\u2068', u'\u2069'})
        text.remove(QChar(mark));
    return text;
}
