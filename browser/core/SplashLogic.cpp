/*
 * Picks how the splash screen starts from two stored switches, and words its countdown.
 */
#include "SplashLogic.h"

#include "SettingsStore.h"

namespace SplashLogic {

Start firstRunStep()
{
    using namespace SettingsStore;
    // Both are read before the writes below, so a first run still follows the old splash value.
    const QString firstRun = GetSetting(FirstRun);
    const QString splashScreen = GetSetting(SplashScreen);
    if (readSwitch(firstRun) == Switch::On) {
        SaveSetting(FirstRun, QStringLiteral("0"));
        SaveSetting(SplashScreen, QStringLiteral("1"));
    }
    switch (readSwitch(splashScreen)) {
    case Switch::On: return Start::ShowStyled;
    case Switch::Off: return Start::Skip;
    case Switch::Other: break;
    }
    // A stored text such as "2" ends here, not at the key's default.
    return Start::ShowPlain;
}

QString countdownText(int seconds)
{
    return seconds == 1 ? QStringLiteral("Closing in 1 second")
                        : QStringLiteral("Closing in %1 seconds").arg(seconds);
}

} // namespace SplashLogic
