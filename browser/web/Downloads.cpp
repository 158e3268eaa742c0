#include "DownloadHandler.h"

#include "FileCreationMask.h"
#include "InterfaceLocale.h"
#include "ProgramFolder.h"
#include "SafeNames.h"
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLocale>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTimer>
#include <QTreeView>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <algorithm>
#include <filesystem>
#include <iterator>
#include <sys/stat.h>

// The plain helpers of the download flow: names, file types, run bits,
// the reasons a file cannot be written, and the save dialog.

namespace Downloads {

QString isolated(const QString &name)
{
    return QChar(0x2068) + name + QChar(0x2069);
}


QString temporaryName(const QString &folder, const QString &fileName)
{
    const QDir dir(folder);
    for (;;) {
        const QString name = QStringLiteral(".%1.%2.part")
                                 .arg(fileName)
                                 .arg(QRandomGenerator::global()->generate() & 0xffffff, 6, 16, QLatin1Char('0'));
        if (!QFileInfo::exists(dir.filePath(name)))
            return name;
    }
}

namespace {

// Programs of this kind of system (scripts inherit from the first).
constexpr const char *nativePrograms[] = {"application/x-executable", "application/x-pie-executable",
                                          "application/x-sharedlib", "application/x-shellscript"};
constexpr const char *windowsPrograms[] = {"application/x-msdownload", "application/x-ms-dos-executable",
                                           "application/vnd.microsoft.portable-executable"};

template<std::size_t N>
bool inheritsAny(const QMimeType &type, const char *const (&names)[N])
{
    return std::any_of(std::begin(names), std::end(names),
                       [&type](const char *name) { return type.inherits(QString::fromLatin1(name)); });
}

} // namespace

bool isViewable(const QString &mimeType)
{
    const QMimeType type = QMimeDatabase().mimeTypeForName(mimeType);
    return type.isValid() && !inheritsAny(type, nativePrograms) && !inheritsAny(type, windowsPrograms);
}

QString plainName(const QString &suggested)
{
    QString name = suggested;
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    name = SafeNames::suggestedFileName(name);
    // Blanks at the start are gone already; a dot there would hide the file.
    if (name.startsWith(QLatin1Char('.')))
        name[0] = QLatin1Char('_');
    return name;
}

bool makeRunnable(const QString &path, QString *reason)
{
#ifdef Q_OS_UNIX
    // Run bits where the file can be read, as far as the file-creation mask
    // allows: what a program written here by the user's own tools gets.
    const mode_t mask = corvane::fileCreationMask();
    QFileDevice::Permissions permissions = QFile::permissions(path);
    const struct {
        QFileDevice::Permission read;
        QFileDevice::Permissions run;
        mode_t bit;
    } classes[] = {{QFileDevice::ReadOwner, QFileDevice::ExeOwner | QFileDevice::ExeUser, S_IXUSR},
                   {QFileDevice::ReadGroup, QFileDevice::ExeGroup, S_IXGRP},
                   {QFileDevice::ReadOther, QFileDevice::ExeOther, S_IXOTH}};
    for (const auto &each : classes) {
        if ((permissions & each.read) && !(mask & each.bit))
            permissions |= each.run;
    }
    QFile file(path);
    if (!file.setPermissions(permissions)) {
        *reason = file.errorString();
        return false;
    }
#else
    Q_UNUSED(path);
    Q_UNUSED(reason);
#endif
    return true;
}

QStringList temporaryFiles(const QString &temporary)
{
    // The engine writes under a name of its own made from it (".download"
    // added). The temporary name is unique, so whatever begins with it is
    // the download's.
    const QFileInfo info(temporary);
    const QDir folder = info.dir();
    QStringList found;
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name.startsWith(info.fileName()))
            found << folder.filePath(name);
    }
    return found;
}

void removeTemporary(const QString &temporary)
{
    for (const QString &file : temporaryFiles(temporary))
        QFile::remove(file);
}

bool isFileProblem(int reason)
{
    switch (reason) {
    case QWebEngineDownloadRequest::FileFailed:
    case QWebEngineDownloadRequest::FileAccessDenied:
    case QWebEngineDownloadRequest::FileNoSpace:
    case QWebEngineDownloadRequest::FileNameTooLong:
    case QWebEngineDownloadRequest::FileTooLarge:
    case QWebEngineDownloadRequest::FileTransientError:
        return true;
    default:
        return false;
    }
}

QString folderProblem(const QString &folder, qint64 bytesNeeded)
{
    const QFileInfo info(folder);
    if (!info.exists())
        return QObject::tr("the folder %1 no longer exists").arg(isolated(folder));
    if (!info.isDir())
        return QObject::tr("%1 is not a folder").arg(isolated(folder));
    // Write a little into the folder: the system names what stands in the way.
    QFile probe(QDir(folder).filePath(temporaryName(folder, QStringLiteral("packview-check"))));
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return QObject::tr("the folder %1 cannot be written to: %2").arg(isolated(folder), probe.errorString());
    const QByteArray block(4096, '\0');
    const bool written = probe.write(block) == block.size();
    const QString error = probe.errorString();
    probe.close();
    QFile::remove(probe.fileName());
    if (!written)
        return QObject::tr("the folder %1 cannot be written to: %2").arg(isolated(folder), error);
    const QStorageInfo storage(folder);
    if (bytesNeeded > 0 && storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < bytesNeeded) {
        const QLocale locale = corvane::interfaceLocale();
        return QObject::tr("there is not enough free space in %1: %2 free, %3 needed")
            .arg(isolated(folder), locale.formattedDataSize(storage.bytesAvailable(), 1, QLocale::DataSizeTraditionalFormat),
                 locale.formattedDataSize(bytesNeeded, 1, QLocale::DataSizeTraditionalFormat));
    }
    return {};
}

QStringList nameFilters(const QString &fileName)
{
    const QString allFiles = QObject::tr("All Files (*)");
    const QString suffix = QFileInfo(fileName).suffix();
    if (suffix.isEmpty())
        return {allFiles};
    const QMimeType type = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    QString kind = type.isDefault() || type.comment().isEmpty() ? QObject::tr("%1 file").arg(suffix.toUpper())
                                                                : type.comment();
    kind[0] = kind[0].toUpper(); // "plain text document" beside "All Files"
    return {QStringLiteral("%1 (*.%2)").arg(kind, suffix), allFiles};
}

QString interruptionText(int reason, const QString &engineText)
{
    // The engine's own text for a broken-off transfer is misleading ("canceled
    // by the user", also for a short body, which Qt's table lacks).
    constexpr int contentLengthMismatch = 38;
    switch (reason) {
    case QWebEngineDownloadRequest::NetworkFailed:
    case QWebEngineDownloadRequest::NetworkTimeout:
    case QWebEngineDownloadRequest::NetworkDisconnected:
    case QWebEngineDownloadRequest::NetworkServerDown:
    case QWebEngineDownloadRequest::UserCanceled:
    case QWebEngineDownloadRequest::NoReason:
    case contentLengthMismatch:
        return QObject::tr("the connection was lost before the whole file arrived");
    default:
        return engineText.isEmpty() ? QObject::tr("the transfer stopped") : engineText;
    }
}

void fitSaveDialog(QFileDialog *dialog)
{
    QWidget *owner = dialog->parentWidget();
    const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    dialog->resize(QSize(760, 460).boundedTo(available.size() * 9 / 10));
    auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    auto *model = dialog->findChild<QFileSystemModel *>();
    if (!view || !model)
        return;
    // Once a folder is listed, each column as wide as its heading and widest
    // entry, and the dialog wide enough for them all (as far as the screen
    // allows). The user may still resize them.
    const auto fit = [dialog, view, available] {
        QHeaderView *header = view->header();
        header->setStretchLastSection(false);
        int total = 0;
        for (int column = 0; column < header->count(); ++column) {
            if (header->isSectionHidden(column))
                continue;
            view->resizeColumnToContents(column);
            total += header->sectionSize(column);
        }
        const int missing = total - view->viewport()->width();
        if (missing <= 0)
            return;
        dialog->resize(std::min(dialog->width() + missing, available.width() * 9 / 10), dialog->height());
        // Grown to the right: back inside the screen.
        const QRect frame = dialog->frameGeometry();
        const int left = std::clamp(frame.left(), available.left(), available.right() + 1 - frame.width());
        dialog->move(dialog->x() + left - frame.left(), dialog->y());
    };
    QObject::connect(model, &QFileSystemModel::directoryLoaded, dialog,
                     [dialog, fit] { QTimer::singleShot(0, dialog, fit); });
}

} // namespace Downloads
