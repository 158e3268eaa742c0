#pragma once

#include <QString>

#include <cstdint>

// The raw facts behind the system-information window, from the running
// system (or a test's stand-in).
class SystemInfoProvider
{
public:
    struct Os {
        bool windows = true;
        QString name;                  // the system's own name when not Windows (pretty name)
        std::uint32_t major = 0, minor = 0;
        std::int32_t build = 0;        // Windows build; elsewhere the kernel's third number
    };
    struct Browser {
        QString engineVersion;         // Qt WebEngine's version, e.g. "6.4.2"
        QString chromiumVersion;       // the Chromium it is built on; empty when unknown
    };

    virtual ~SystemInfoProvider() = default;
    virtual Os os() const = 0;
    virtual Browser browser() const = 0;
};

// Asks the running system: QOperatingSystemVersion on Windows, the pretty
// name and kernel version elsewhere; the linked Qt WebEngine for the browser.
class RunningSystem : public SystemInfoProvider
{
public:
    Os os() const override;
    Browser browser() const override;
};

// The operating system and browser lines, computed once from the provider
// when constructed and unchanged afterwards.
class cSystemInfo
{
public:
    explicit cSystemInfo(const SystemInfoProvider &provider);

    const QString &WinVersion() const { return m_winVersion; } // "major.minor (Build n)"
    const QString &WinName() const { return m_winName; }       // from the naming table
    const QString &IEVersion() const { return m_ieVersion; }   // the web engine in use

    // The window's operating-system line: WinName, one blank, WinVersion.
    QString osLine() const { return m_winName + QLatin1Char(' ') + m_winVersion; }

    static QString windowsName(std::uint32_t major, std::uint32_t minor, std::int32_t build);

private:
    QString m_winVersion;
    QString m_winName;
    QString m_ieVersion;
};
