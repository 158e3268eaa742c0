/*
 * Holds the main window's decisions as functions that work from their arguments alone: clock and
 * address box texts, banner turns, search addresses and where a search opens. The window can call
 * them in any order, as they keep no changing state.
 */
#include "MainWindowLogic.h"

#include "PackageScheme.h"
#include "ProductAddresses.h"
#include "SettingsStore.h"

#include <QUrl>

namespace MainWindowLogic {

// Hours 0 and 12 both show as 12: 00:05 gives "12:05 AM" and 13:07 gives "01:07 PM".
QString clockText(const QTime &time)
{
    const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(hour12, 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

// The first banner found set decides the next one, and after ad3 the turn returns to ad1. With
// none set, nothing changes.
Banners rotateBanners(const Banners &now)
{
    if (now.ad1)
        return {false, true, false};
    if (now.ad2)
        return {false, false, true};
    if (now.ad3)
        return {true, false, false};
    return now;
}

QString addressBoxText(const QString &address)
{
    static const struct {
        QLatin1String tail;
        QString name;
    } pages[] = {
        {QLatin1String("11314.dat"), QStringLiteral("Main Page")},
        {QLatin1String("73251.dat"), QStringLiteral("eBook Downloads")},
        {QLatin1String("69923.dat"), QStringLiteral("Software Downloads")},
        {QLatin1String("17955.dat"), QStringLiteral("Reselling this Package")},
    };
    if (QUrl(address).scheme() != QLatin1String(PackageScheme::name))
        return address;
    // Each tail in the table is nine characters long, so pack:/d11314.dat is cut to 11314.dat and
    // shows as "Main Page". A new entry needs the same length to match.
    const QString tail = address.right(9);
    for (const auto &page : pages) {
        if (tail == page.tail)
            return page.name;
    }
    return address;
}

bool isAddressPlaceholder(const QString &text)
{
    static const QStringList placeholders = {
        QStringLiteral("Reselling this Package"), QStringLiteral("Software Downloads"),
        QStringLiteral("eBook Downloads"), QStringLiteral("Introduction"), QStringLiteral("URL"),
    };
    return placeholders.contains(text);
}

// Encoding keeps the terms from breaking the query: "a&b c" becomes "a%26b%20c". The result is
// plain ASCII, so fromLatin1 loses nothing.
QString searchAddress(const QString &terms)
{
    return corvane::addresses::searchQueryPrefix + QString::fromLatin1(QUrl::toPercentEncoding(terms));
}

// "1" opens a new window and "0" uses the main browser; any text that is neither number does
// nothing.
SearchMode searchMode(const QString &snum)
{
    switch (SettingsStore::readSwitch(snum)) {
    case SettingsStore::Switch::On: return SearchMode::NewWindow;
    case SettingsStore::Switch::Off: return SearchMode::MainBrowser;
    case SettingsStore::Switch::Other: break;
    }
    return SearchMode::Nothing;
}

} // namespace MainWindowLogic
