/*
 * Works out, from plain values, what the main window shows or does next; the functions keep no
 * state, so they can be called in any order.
 */
#include "MainWindowLogic.h"

#include "ProductAddresses.h"
#include "SafeNames.h"
#include "SettingsStore.h"

#include <QUrl>

namespace MainWindowLogic {

QString clockText(const QTime &time)
{
    // Hours 0 and 12 both leave a remainder of 0 and are shown as 12: 00:05 gives "12:05 AM", and
    // 13:07 gives "01:07 PM".
    const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(hour12, 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

Banners rotateBanners(const Banners &now)
{
    // With several flags set the first one decides: {true, true, false} gives {false, true,
    // false}.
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
    if (QUrl(address).scheme() == QLatin1String(PackagePages::scheme)) {
        // A package address whose ending matches no page falls through to the escaped address
        // below.
        const QString tail = address.right(9);
        for (const auto &page : PackagePages::pages) {
            if (tail == page.file.right(9))
                return page.name;
        }
    }
    return SafeNames::escapedAddress(address);
}

bool isAddressPlaceholder(const QString &text)
{
    // The names of the pages but the Main Page, and the designed captions.
    for (const auto &page : PackagePages::pages) {
        if (page.file != PackagePages::mainPageFile && text == page.name)
            return true;
    }
    return text == QLatin1String("Introduction") || text == QLatin1String("URL");
}

QString searchAddress(const QString &terms)
{
    // Encoding keeps an & in the terms from starting another parameter: a&b is sent as a%26b.
    return corvane::addresses::searchQueryPrefix + QString::fromLatin1(QUrl::toPercentEncoding(terms));
}

SearchMode searchMode(const QString &snum)
{
    switch (SettingsStore::readSwitch(snum)) {
    case SettingsStore::Switch::On: return SearchMode::NewWindow;
    case SettingsStore::Switch::Off: return SearchMode::MainBrowser;
    case SettingsStore::Switch::Other: break;
    }
    // Any other text: the default, the system's browser.
    return SearchMode::NewWindow;
}

} // namespace MainWindowLogic
