#include "MainWindowLogic.h"

namespace MainWindowLogic {

QString clockText(const QTime &time)
{
    const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(hour12, 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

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

} // namespace MainWindowLogic
