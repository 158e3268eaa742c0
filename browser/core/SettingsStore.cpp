#include "SettingsStore.h"

#include "InterfaceLocale.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryFile>

#include <algorithm>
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

const QString readingSection = QStringLiteral("LastPageRead");

// A settings file is a few hundred bytes; one far larger is not read.
constexpr qint64 maxStoreSize = 1024 * 1024;

// An open store: the settings, and the cleaned copy they may be read from.
struct Store {
    std::unique_ptr<QTemporaryFile> copy;
    std::unique_ptr<QSettings> settings;
    bool needsRewrite = false; // the file holds lines or an encoding QSettings cannot keep
};

#ifdef Q_OS_WIN

QString storePath()
{
    return QStringLiteral("HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\") + application;
}

// HKCU\Software\VB and VBA Program Settings\<application>, so existing users
// keep their switches.
std::optional<Store> openStore(QString *)
{
    Store store;
    store.settings = std::make_unique<QSettings>(QStringLiteral("VB and VBA Program Settings"), application);
    return store;
}

bool rewrite(const Store &, const QString &, const QString &, const QString &) { return false; }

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

// The text of the store's file as UTF-16, whatever its encoding: UTF-16 with
// or without a byte-order mark, or UTF-8 (a mark dropped). `converted` tells
// that QSettings could not have read the bytes as they are.
QStringList storeLines(const QByteArray &data, bool *converted)
{
    const auto utf16 = [&](QStringConverter::Encoding encoding, qsizetype skip) {
        *converted = true;
        QStringDecoder decoder(encoding);
        QString text = decoder.decode(QByteArrayView(data).sliced(skip));
        return text.split(QLatin1Char('\n'));
    };
    if (data.startsWith("\xFF\xFE"))
        return utf16(QStringConverter::Utf16LE, 2);
    if (data.startsWith("\xFE\xFF"))
        return utf16(QStringConverter::Utf16BE, 2);
    if (data.size() >= 2 && data.at(0) != 0 && data.at(1) == 0)
        return utf16(QStringConverter::Utf16LE, 0);
    if (data.size() >= 2 && data.at(0) == 0 && data.at(1) != 0)
        return utf16(QStringConverter::Utf16BE, 0);
    const QByteArrayView bytes = data.startsWith("\xEF\xBB\xBF") ? QByteArrayView(data).sliced(3) : QByteArrayView(data);
    *converted = bytes.size() != data.size();
    QStringList lines;
    for (const QByteArray &line : bytes.toByteArray().split('\n')) {
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        QString text = decoder.decode(line);
        // A line that is no UTF-8 is garbage: mark it so it is dropped.
        lines << (decoder.hasError() ? QString(QChar(0)) : text);
    }
    return lines;
}

// The lines QSettings can parse as what they mean: blank lines, comments,
// section headers (one without its "]" read as QSettings reads it) and
// "key=value" lines without control characters. False when any other line
// was dropped or mended.
bool cleanLines(QStringList &lines)
{
    bool clean = true;
    QStringList kept;
    for (QString line : std::as_const(lines)) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        const bool control = std::any_of(line.cbegin(), line.cend(), [](QChar c) {
            return c != QLatin1Char('\t') && (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Surrogate);
        });
        if (trimmed.isEmpty() || ((trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#'))) && !control)) {
            kept << line;
        } else if (control) {
            clean = false;
        } else if (trimmed.startsWith(QLatin1Char('['))) {
            if (trimmed.endsWith(QLatin1Char(']'))) {
                kept << trimmed;
            } else {
                clean = false;
                if (const QString name = trimmed.mid(1).trimmed(); !name.isEmpty())
                    kept << QLatin1Char('[') + name + QLatin1Char(']');
            }
        } else if (const qsizetype equals = line.indexOf(QLatin1Char('=')); equals > 0 && !line.left(equals).trimmed().isEmpty()) {
            kept << line;
        } else {
            clean = false;
        }
    }
    lines = kept;
    return clean;
}

// The store, or null with the reason it is left alone: a path that holds no
// plain file (opening a pipe or a device would block or read garbage), a
// link that leads to none, a file too large to be settings, one that cannot
// be read. A file QSettings cannot parse as it is (another encoding, lines of
// garbage) is read from a cleaned copy and marked for a rewrite.
std::optional<Store> openStore(QString *why)
{
    const QString path = storePath();
    const auto refuse = [&](const QString &reason) {
        qCDebug(lcSettings) << "store left alone:" << path << reason;
        if (why)
            *why = reason;
        return std::nullopt;
    };
    Store store;
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        store.settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
        return store;
    }
    QString prefix;
    if (info.isSymLink()) {
        const QString target = info.symLinkTarget();
        prefix = QObject::tr("it is a link to \u2068%1\u2069, ").arg(target);
        if (!info.exists())
            return refuse(prefix + QObject::tr("which does not exist"));
        if (!info.isFile())
            return refuse(prefix + QObject::tr("which is not a plain file"));
        prefix += QObject::tr("which ");
    } else if (!info.isFile()) {
        return refuse(QObject::tr("it is not a plain file"));
    }
    const auto tooLarge = [&](qint64 size) {
        const QLocale locale = corvane::interfaceLocale();
        return refuse(prefix + QObject::tr("is %1, more than a settings file can be (%2); it is not read")
                                   .arg(locale.formattedDataSize(size), locale.formattedDataSize(maxStoreSize)));
    };
    if (info.size() > maxStoreSize)
        return tooLarge(info.size());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(prefix + QObject::tr("cannot be read: %1").arg(file.errorString()));
    const QByteArray data = file.read(maxStoreSize + 1);
    if (data.size() > maxStoreSize)
        return tooLarge(data.size());

    bool converted = false;
    QStringList lines = storeLines(data, &converted);
    const bool clean = cleanLines(lines);
    if (clean && !converted) {
        store.settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
        store.needsRewrite = store.settings->status() == QSettings::FormatError;
        return store;
    }
    store.needsRewrite = true;
    store.copy = std::make_unique<QTemporaryFile>();
    if (!store.copy->open() || store.copy->write(lines.join(QLatin1Char('\n')).toUtf8() + '\n') < 0)
        return refuse(QObject::tr("no copy of it could be made to read it: %1").arg(store.copy->errorString()));
    store.copy->close();
    store.settings = std::make_unique<QSettings>(store.copy->fileName(), QSettings::IniFormat);
    return store;
}

// Writes a fresh store beside the old one, holding the known keys and the
// last pages read that `old` could read plus the new value, then moves it
// into place in one step. Whatever else the old file held is dropped.
bool rewrite(const Store &old, const QString &group, const QString &key, const QString &value)
{
    const QString path = storePath();
    QTemporaryFile fresh(path + QStringLiteral(".XXXXXX"));
    if (!fresh.open())
        return false;
    fresh.close();
    {
        QSettings &broken = *old.settings;
        QSettings rewritten(fresh.fileName(), QSettings::IniFormat);
        for (const Key &known : allKeys) {
            const QVariant kept = broken.value(qualified(QString::fromLatin1(known.name)));
            if (kept.isValid())
                rewritten.setValue(qualified(QString::fromLatin1(known.name)), kept.toString());
        }
        broken.beginGroup(readingSection);
        for (const QString &book : broken.childKeys()) {
            bool isNumber = false;
            const int page = broken.value(book).toString().toInt(&isNumber);
            if (isNumber && page > 0)
                rewritten.setValue(readingSection + QLatin1Char('/') + book, QString::number(page));
        }
        broken.endGroup();
        rewritten.setValue(group + QLatin1Char('/') + key, value);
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
    qCDebug(lcSettings) << "rewrote the store with the known keys:" << path;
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

std::optional<SaveFailure> save(const QString &group, const QString &key, const QString &value)
{
    QString why;
    const auto store = openStore(&why);
    if (!store)
        return failure(why); // left alone rather than overwritten
    if (store->needsRewrite) {
        if (!rewrite(*store, group, key, value))
            return failure(writeProblem());
        return {};
    }
    store->settings->setValue(group + QLatin1Char('/') + key, value);
    store->settings->sync();
    if (store->settings->status() != QSettings::NoError)
        return failure(writeProblem());
    return {};
}

} // namespace

QString GetSetting(const QString &key, const QString &defaultValue)
{
    const auto store = openStore(nullptr);
    if (!store || store->settings->status() == QSettings::AccessError)
        return defaultValue;
    // A store with malformed lines still yields the values it could read.
    const QVariant value = store->settings->value(qualified(key));
    return value.isValid() ? value.toString() : defaultValue;
}

QString GetSetting(const Key &key)
{
    return GetSetting(QString::fromLatin1(key.name), QString::fromLatin1(key.defaultValue));
}

bool isOn(const Key &key)
{
    switch (readSwitch(GetSetting(key))) {
    case Switch::On: return true;
    case Switch::Off: return false;
    case Switch::Other: break;
    }
    return readSwitch(QString::fromLatin1(key.defaultValue)) == Switch::On;
}

std::optional<SaveFailure> storeProblem()
{
    QString why;
    if (openStore(&why))
        return {};
    return failure(why);
}

std::optional<SaveFailure> SaveSetting(const QString &key, const QString &value)
{
    return save(section, key, value);
}

std::optional<SaveFailure> SaveSetting(const Key &key, const QString &value)
{
    return SaveSetting(QString::fromLatin1(key.name), value);
}

int lastPageRead(const QString &book)
{
    const auto store = openStore(nullptr);
    if (!store || store->settings->status() == QSettings::AccessError || book.isEmpty())
        return 0;
    store->settings->beginGroup(readingSection);
    bool isNumber = false;
    const int page = store->settings->value(book).toString().toInt(&isNumber);
    return isNumber && page > 0 ? page : 0;
}

void saveLastPageRead(const QString &book, int page)
{
    if (!book.isEmpty())
        save(readingSection, book, QString::number(page));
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
