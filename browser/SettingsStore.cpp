/*
 * Reads and writes the program's settings as text, all under one section. Every call opens the
 * store afresh, so no state is shared between calls, and a store that reports an error yields
 * defaults and takes no writes.
 */
#include "SettingsStore.h"

#include <QDir>
#include <memory>
#include <QSettings>
#include <QStandardPaths>

namespace SettingsStore {

namespace {

std::unique_ptr<QSettings> openStore()
{
#ifdef Q_OS_WIN
    // HKCU\Software\VB and VBA Program Settings\<application>, so existing
    // users keep their switches.
    return std::make_unique<QSettings>(QStringLiteral("VB and VBA Program Settings"), application);
#else
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return std::make_unique<QSettings>(folder + QLatin1Char('/') + application + QStringLiteral(".ini"),
                                       QSettings::IniFormat);
#endif
}

// QSettings reads the slash as a level: a subkey in the registry, a group in the .ini file.
QString qualified(const QString &key)
{
    return section + QLatin1Char('/') + key;
}

} // namespace

QString GetSetting(const QString &key, const QString &defaultValue)
{
    const auto store = openStore();
    if (store->status() != QSettings::NoError)
        return defaultValue;
    // Only a missing key gives the default; a value saved as empty text comes back empty.
    const QVariant value = store->value(qualified(key));
    return value.isValid() ? value.toString() : defaultValue;
}

QString GetSetting(const Key &key)
{
    return GetSetting(QString::fromLatin1(key.name), QString::fromLatin1(key.defaultValue));
}

void SaveSetting(const QString &key, const QString &value)
{
    const auto store = openStore();
    if (store->status() != QSettings::NoError)
        return; // an unreadable store is left alone rather than overwritten
    store->setValue(qualified(key), value);
    // Writes the change out now instead of leaving it to the store's destructor.
    store->sync();
}

// Goes by the number, not the spelling: " 1 " and "01" are On, while "2", "True", empty text and
// numbers too large for 64 bits are Other.
Switch readSwitch(const QString &text)
{
    bool ok = false;
    const qlonglong number = text.trimmed().toLongLong(&ok, 10);
    if (!ok)
        return Switch::Other;
    if (number == 1)
        return Switch::On;
    if (number == 0)
        return Switch::Off;
    return Switch::Other;
}

} // namespace SettingsStore
