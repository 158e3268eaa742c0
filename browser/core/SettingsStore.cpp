#include "SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <filesystem>
#include <memory>
#include <optional>

Q_LOGGING_CATEGORY(lcSettings, "packview.settings", QtWarningMsg)

namespace SettingsStore {

namespace {

QString qualified(const QString &key)
{
    return section + QLatin1Char('/') + key;
}

#ifdef Q_OS_WIN

// HKCU\Software\VB and VBA Program Settings\<application>, so existing users
// keep their switches.
std::unique_ptr<QSettings> openStore()
{
    return std::make_unique<QSettings>(QStringLiteral("VB and VBA Program Settings"), application);
}

bool rewriteWithKnownKeys(QSettings &, const QString &, const QString &) { return false; }

QString storePath()
{
    return QStringLiteral("HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\") + application;
}

QString writeProblem()
{
    return QObject::tr("the registry refused the value");
}

#else

QString storePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return folder + QLatin1Char('/') + application + QStringLiteral(".ini");
}

// Null when the path holds something other than a plain file: opening a pipe
// or a device would block or read garbage, so such a store counts as unreadable.
std::unique_ptr<QSettings> openStore()
{
    const QString path = storePath();
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        qCDebug(lcSettings) << "not a plain file:" << path;
        return {};
    }
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

// A file with unparsable lines: write a fresh store beside it holding the
// known keys that could be read plus the new value, then move it into place
// in one step.
bool rewriteWithKnownKeys(QSettings &broken, const QString &key, const QString &value)
{
    const QString path = storePath();
    QTemporaryFile fresh(path + QStringLiteral(".XXXXXX"));
    if (!fresh.open())
        return false;
    fresh.close();
    {
        QSettings rewritten(fresh.fileName(), QSettings::IniFormat);
        for (const Key &known : allKeys) {
            const QVariant kept = broken.value(qualified(QString::fromLatin1(known.name)));
            if (kept.isValid())
                rewritten.setValue(qualified(QString::fromLatin1(known.name)), kept.toString());
        }
        rewritten.setValue(qualified(key), value);
        rewritten.sync();
        if (rewritten.status() != QSettings::NoError)
            return false;
    }
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(fresh.fileName()).toStdString(), QFile::encodeName(path).toStdString(),
                            error);
    if (error) {
        qCDebug(lcSettings) << "rewrite failed:" << error.message().c_str();
        return false;
    }
    fresh.setAutoRemove(false);
    qCDebug(lcSettings) << "rewrote a malformed store with the known keys:" << path;
    return true;
}

// Why the store's file cannot be written: the file system's own reason for
// its folder or for the file.
QString writeProblem()
{
    const QString path = storePath();
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder))
        return QObject::tr("its folder %1 cannot be made").arg(folder);
    QTemporaryFile probe(folder + QStringLiteral("/.settings-XXXXXX"));
    if (!probe.open())
        return probe.errorString();
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return file.errorString();
    return QObject::tr("the file could not be written");
}

#endif

SaveFailure failure(const QString &reason)
{
    return {storePath(), reason};
}

} // namespace

QString GetSetting(const QString &key, const QString &defaultValue)
{
    const auto store = openStore();
    if (!store || store->status() == QSettings::AccessError)
        return defaultValue;
    // A store with malformed lines still yields the values it could read.
    const QVariant value = store->value(qualified(key));
    return value.isValid() ? value.toString() : defaultValue;
}

QString GetSetting(const Key &key)
{
    return GetSetting(QString::fromLatin1(key.name), QString::fromLatin1(key.defaultValue));
}

std::optional<SaveFailure> SaveSetting(const QString &key, const QString &value)
{
    const auto store = openStore();
    if (!store)
        return failure(QObject::tr("it is not a plain file"));
    if (store->status() == QSettings::AccessError)
        return failure(QObject::tr("the file cannot be read")); // left alone rather than overwritten
    if (store->status() == QSettings::FormatError) {
        if (!rewriteWithKnownKeys(*store, key, value))
            return failure(writeProblem());
        return {};
    }
    store->setValue(qualified(key), value);
    store->sync();
    if (store->status() != QSettings::NoError)
        return failure(writeProblem());
    return {};
}

std::optional<SaveFailure> SaveSetting(const Key &key, const QString &value)
{
    return SaveSetting(QString::fromLatin1(key.name), value);
}

namespace {

const QString readingSection = QStringLiteral("LastPageRead");

} // namespace

int lastPageRead(const QString &book)
{
    const auto store = openStore();
    if (!store || store->status() == QSettings::AccessError || book.isEmpty())
        return 0;
    store->beginGroup(readingSection);
    bool isNumber = false;
    const int page = store->value(book).toString().toInt(&isNumber);
    return isNumber && page > 0 ? page : 0;
}

void saveLastPageRead(const QString &book, int page)
{
    const auto store = openStore();
    if (!store || store->status() != QSettings::NoError || book.isEmpty())
        return;
    store->beginGroup(readingSection);
    store->setValue(book, QString::number(page));
    store->endGroup();
    store->sync();
}

Switch readSwitch(const QString &text)
{
    // A decimal number: digits with an optional sign and fraction ("01", "1.0").
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    const QString trimmed = text.trimmed();
    if (!decimal.match(trimmed).hasMatch())
        return Switch::Other;
    const double number = trimmed.toDouble();
    if (number == 1.0)
        return Switch::On;
    if (number == 0.0)
        return Switch::Off;
    return Switch::Other;
}

} // namespace SettingsStore
