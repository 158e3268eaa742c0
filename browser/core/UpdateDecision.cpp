/*
 * Judges the two replies of the update check: both must be usable, then the version text becomes a
 * number and is compared with the program's own. The detail file only has to be usable; its text
 * plays no part in the decision. Nothing is kept between calls.
 */
#include "UpdateDecision.h"

namespace UpdateDecision {

bool usable(const FetchedFile &file)
{
    return file.complete && file.httpStatus >= 200 && file.httpStatus <= 299 && file.body.size() <= maxReplySize;
}

QString text(const FetchedFile &file)
{
    return QString::fromUtf8(file.body);
}

double leadingNumber(QStringView text, bool *found)
{
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < text.size() && text[i] == QLatin1Char(' '))
            ++i;
    };
    const auto isDigit = [&] { return i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); };

    double sign = 1;
    skipBlanks();
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        sign = text[i] == QLatin1Char('-') ? -1 : 1;
        ++i;
    }
    double value = 0;
    bool digits = false;
    // Blanks are skipped between digits too, so "3 2" reads as 32.
    for (skipBlanks(); isDigit(); skipBlanks()) {
        value = value * 10 + (text[i].unicode() - u'0');
        digits = true;
        ++i;
    }
    if (i < text.size() && text[i] == QLatin1Char('.')) {
        ++i;
        double scale = 0.1;
        // Each fraction digit weighs a tenth of the one before: "3.25" adds 2 * 0.1, then 5 *
        // 0.01.
        for (skipBlanks(); isDigit(); skipBlanks()) {
            value += (text[i].unicode() - u'0') * scale;
            scale /= 10;
            digits = true;
            ++i;
        }
    }
    if (found)
        *found = digits;
    return digits ? sign * value : 0;
}

Outcome decide(QStringView newVersion)
{
    // Counted before parsing, so a trailing line break makes "322" four characters long and an
    // error.
    if (newVersion.size() != 3)
        return Outcome::Error;
    bool found = false;
    const double number = leadingNumber(newVersion, &found);
    if (!found)
        return Outcome::Error; // "abc" is a failed check, not "up to date"
    // The comparison is strict: with ownVersion 321, "322" is an update and "321" is not.
    return number > ownVersion ? Outcome::UpdateAvailable : Outcome::UpToDate;
}

Outcome decide(const FetchedFile &version, const FetchedFile &detail)
{
    if (!usable(version) || !usable(detail))
        return Outcome::Error;
    return decide(text(version));
}

Failure failure(const FetchedFile &version, const FetchedFile &detail)
{
    return version.failure != Failure::None ? version.failure : detail.failure;
}

} // namespace UpdateDecision
