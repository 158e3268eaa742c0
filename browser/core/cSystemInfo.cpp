/*
 * Turns raw system facts into the texts for the system and browser lines. A provider supplies the
 * facts, RunningSystem taking them from Qt, and the cSystemInfo constructor asks for each group
 * once and builds its strings from them. Windows gets its name from a version table, other systems
 * from the name they report.
 */
#include "cSystemInfo.h"

#include <QOperatingSystemVersion>
#include <algorithm>
#include <QSysInfo>
#include <QVersionNumber>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

SystemInfoProvider::Os RunningSystem::os() const
{
    Os os;
#ifdef Q_OS_WIN
    const QOperatingSystemVersion current = QOperatingSystemVersion::current();
    // Qt gives a negative number for an unknown part; without the clamp it would wrap to a huge
    // unsigned value.
    os.major = std::uint32_t(std::max(current.majorVersion(), 0));
    os.minor = std::uint32_t(std::max(current.minorVersion(), 0));
    os.build = std::max(current.microVersion(), 0);
#else
    os.windows = false;
    os.name = QSysInfo::prettyProductName();
    // Parsing stops at the first part that is not a number: "5.15.0-91-generic" gives 5, 15 and 0.
    const QVersionNumber kernel = QVersionNumber::fromString(QSysInfo::kernelVersion());
    os.major = std::uint32_t(std::max(kernel.majorVersion(), 0));
    os.minor = std::uint32_t(std::max(kernel.minorVersion(), 0));
    os.build = std::max(kernel.microVersion(), 0);
#endif
    return os;
}

SystemInfoProvider::Browser RunningSystem::browser() const
{
    return {QString::fromLatin1(qWebEngineVersion()), QString::fromLatin1(qWebEngineChromiumVersion())};
}

QString cSystemInfo::windowsName(std::uint32_t major, std::uint32_t minor, std::int32_t build)
{
    switch (major) {
    case 3: return minor == 5 ? QStringLiteral("Windows NT ") : QStringLiteral("Windows ");
    case 4:
        if (minor == 0)
            return QStringLiteral("Windows NT ");
        return minor == 1 ? QStringLiteral("Windows 98 ") : QStringLiteral("Windows ME ");
    case 5: return minor == 1 ? QStringLiteral("Windows XP ") : QStringLiteral("Windows 2000 ");
    // The systems Qt 6 runs on, by their version numbers.
    case 6:
        switch (minor) {
        case 1: return QStringLiteral("Windows 7 ");
        case 2: return QStringLiteral("Windows 8 ");
        case 3: return QStringLiteral("Windows 8.1 ");
        }
        // An unlisted minor number, such as 0, ends up at the unknown name below.
        break;
    case 10:
        // Windows 11 still calls itself 10.0, so only the build separates the two: 19045 is
        // Windows 10, 22000 and up Windows 11.
        if (minor == 0)
            return build >= 22000 ? QStringLiteral("Windows 11 ") : QStringLiteral("Windows 10 ");
        break;
    }
    return QStringLiteral("Windows Unknown Version");
}

cSystemInfo::cSystemInfo(const SystemInfoProvider &provider)
{
    const SystemInfoProvider::Os os = provider.os();
    if (os.windows)
        m_winName = windowsName(os.major, os.minor, os.build);
    else
        m_winName = (os.name.isEmpty() ? QStringLiteral("Unknown system") : os.name) + QLatin1Char(' ');
    // For example 10, 0 and 19045 give "10.0 (Build 19045)".
    m_winVersion = QStringLiteral("%1.%2 (Build %3)").arg(os.major).arg(os.minor).arg(os.build);

    const SystemInfoProvider::Browser browser = provider.browser();
    m_ieVersion = QStringLiteral("Qt WebEngine ")
                  + (browser.engineVersion.isEmpty() ? QStringLiteral("(version unknown)") : browser.engineVersion);
    // Without a Chromium version the bracket is left out altogether.
    if (!browser.chromiumVersion.isEmpty())
        m_ieVersion += QStringLiteral(" (Chromium %1)").arg(browser.chromiumVersion);
}
