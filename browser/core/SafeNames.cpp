/*
 * Cleans file names and addresses one code point at a time, so characters stored as surrogate
 * pairs stay whole. Both functions share the same character tests, but names lose or replace what
 * addresses show percent-encoded.
 */
#include "SafeNames.h"

#include <QList>
#include <QStringView>

namespace SafeNames {

namespace {

bool isBidiControl(char32_t c)
{
    return c == 0x200E || c == 0x200F || c == 0x061C || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool isControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

} // namespace

bool isDisguising(char32_t c)
{
    return isBidiControl(c) || isControl(c);
}

QString suggestedFileName(const QString &name, const QString &fallback)
{
    QString safe;
    safe.reserve(name.size());
    for (const char32_t c : QStringView(name).toUcs4()) {
        if (isBidiControl(c))
            continue;
        if (isControl(c))
            safe += QLatin1Char('_');
        else
            safe += QString::fromUcs4(&c, 1);
    }
    // A name of blanks or dots alone, or one that ends in them, hides its type.
    qsizetype first = 0;
    qsizetype last = safe.size();
    while (first < last && safe.at(first).isSpace())
        ++first;
    // Dots go only from the end: ".profile" keeps its name, while "a.exe. ." shrinks to "a.exe".
    while (last > first && (safe.at(last - 1).isSpace() || safe.at(last - 1) == QLatin1Char('.')))
        --last;
    safe = safe.mid(first, last - first);
    // The fallback is returned as given, without passing through the filter above.
    if (safe.isEmpty() || safe == QLatin1String("."))
        return fallback;
    return safe;
}

QString escapedAddress(const QString &address)
{
    QString shown;
    shown.reserve(address.size());
    for (const char32_t c : QStringView(address).toUcs4()) {
        const QString character = QString::fromUcs4(&c, 1);
        if (!isDisguising(c)) {
            shown += character;
            continue;
        }
        // U+202E becomes "%E2%80%AE". The cast to uchar keeps bytes above 0x7F from turning
        // negative. A "%" already in the address stays as it is.
        for (const char byte : character.toUtf8())
            shown += QStringLiteral("%%1").arg(uchar(byte), 2, 16, QLatin1Char('0')).toUpper();
    }
    return shown;
}

} // namespace SafeNames
