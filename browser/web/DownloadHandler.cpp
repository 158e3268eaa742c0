#include "DownloadHandler.h"

#include "PackageScheme.h"
#include "ProgramFolder.h"
#include "frmDownload.h"

#include <QDesktopServices>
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

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

Q_LOGGING_CATEGORY(lcDownload, "packview.download", QtWarningMsg)

namespace Downloads {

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

QString isolated(const QString &name)
{
    return QChar(0x2068) + name + QChar(0x2069);
}

#ifdef Q_OS_UNIX
// The process's file-creation mask, read without changing it: umask() would
// briefly change it for every thread, the web engine's included.
mode_t fileCreationMask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        while (!status.atEnd()) {
            const QByteArray line = status.readLine();
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask);
            }
        }
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}
#endif

} // namespace

bool isViewable(const QString &mimeType)
{
    const QMimeType type = QMimeDatabase().mimeTypeForName(mimeType);
    return type.isValid() && !inheritsAny(type, nativePrograms) && !inheritsAny(type, windowsPrograms);
}

bool isProgram(const QString &path)
{
    return inheritsAny(QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent), nativePrograms);
}

bool makeRunnable(const QString &path, QString *reason)
{
#ifdef Q_OS_UNIX
    // Run bits where the file can be read, as far as the file-creation mask
    // allows: what a program written here by the user's own tools gets.
    const mode_t mask = fileCreationMask();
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
        const QLocale locale;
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

namespace {

QString askSaveWithDialog(QWidget *owner, const QString &suggestedPath)
{
    const QFileInfo suggested(suggestedPath);
    QFileDialog dialog(owner, QObject::tr(" Save As"), suggested.absolutePath());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(Downloads::nameFilters(suggested.fileName()));
    dialog.selectFile(suggested.fileName());
    Downloads::fitSaveDialog(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

DownloadHandler::Choice askOpenOrSaveWithBox(QWidget *owner, const QString &fileName, bool readable)
{
    QMessageBox box(QMessageBox::Question, QObject::tr(" Download"),
                    readable ? QObject::tr("Do you want to read \u201C%1\u201D here, open it in your PDF viewer, "
                                           "or save a copy of it?").arg(Downloads::isolated(fileName))
                             : QObject::tr("Do you want to open \u201C%1\u201D or save a copy of it?").arg(Downloads::isolated(fileName)),
                    QMessageBox::Cancel, owner);
    box.setTextFormat(Qt::PlainText);
    QPushButton *read = readable ? box.addButton(QObject::tr("&Read"), QMessageBox::AcceptRole) : nullptr;
    QPushButton *open = box.addButton(QObject::tr("&Open"), QMessageBox::AcceptRole);
    QPushButton *save = box.addButton(QObject::tr("&Save..."), QMessageBox::AcceptRole);
    box.setDefaultButton(read ? read : open);
    box.exec();
    if (read && box.clickedButton() == read)
        return DownloadHandler::Choice::Read;
    if (box.clickedButton() == open)
        return DownloadHandler::Choice::Open;
    if (box.clickedButton() == save)
        return DownloadHandler::Choice::Save;
    return DownloadHandler::Choice::Cancel;
}

bool moveIntoPlace(const QString &from, const QString &to, QString *reason)
{
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(), error);
    if (error)
        *reason = QString::fromLocal8Bit(error.message());
    return !error;
}

} // namespace

DownloadHandler::DownloadHandler(QObject *parent)
    : QObject(parent)
    , m_packageFolder(corvane::programFolder())
    , m_askSave(askSaveWithDialog)
    , m_askOpenOrSave([this](QWidget *owner, const QString &fileName) {
        const bool pdf = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension)
                             .inherits(QStringLiteral("application/pdf"));
        return askOpenOrSaveWithBox(owner, fileName, pdf && m_read);
    })
{
}

namespace {

// The handler attached to each profile: one per profile, so a download is
// offered once.
QHash<QWebEngineProfile *, QPointer<DownloadHandler>> &attached()
{
    static QHash<QWebEngineProfile *, QPointer<DownloadHandler>> handlers;
    return handlers;
}

} // namespace

void DownloadHandler::attach(QWebEngineProfile *profile)
{
    if (!profile || m_profile == profile)
        return;
    if (m_profile)
        disconnect(m_profile, nullptr, this, nullptr);
    // A later handler takes over from an earlier one.
    if (DownloadHandler *previous = attached().value(profile); previous && previous != this) {
        disconnect(profile, nullptr, previous, nullptr);
        previous->m_profile = nullptr;
    }
    attached().insert(profile, this);
    m_profile = profile;
    connect(profile, &QWebEngineProfile::downloadRequested, this, &DownloadHandler::offer);
    connect(profile, &QObject::destroyed, this, [profile] { attached().remove(profile); });
}

DownloadHandler *DownloadHandler::forProfile(QWebEngineProfile *profile)
{
    if (DownloadHandler *existing = attached().value(profile))
        return existing;
    auto *handler = new DownloadHandler(profile);
    handler->attach(profile);
    return handler;
}

void DownloadHandler::download(const QUrl &url, QWidget *owner)
{
    if (!m_profile)
        attach(QWebEngineProfile::defaultProfile());
    if (!m_page || m_page->profile() != m_profile) {
        delete m_page;
        m_page = new QWebEnginePage(m_profile, this);
    }
    m_pageOwner = owner;
    m_page->download(url);
}

QWidget *DownloadHandler::ownerFor(QWebEngineDownloadRequest *request) const
{
    if (request->page() && request->page() == m_page)
        return m_pageOwner;
    if (QWebEngineView *view = QWebEngineView::forPage(request->page()))
        return view->window();
    return nullptr;
}

void DownloadHandler::offer(QWebEngineDownloadRequest *request)
{
    if (request->state() != QWebEngineDownloadRequest::DownloadRequested)
        return;
    if (const auto known = m_downloads.constFind(request->id()); known != m_downloads.constEnd()) {
        // Resumed by the engine: same folder and temporary name, no questions.
        if (known->ended) {
            request->cancel();
            return;
        }
        const QFileInfo temporary(known->temporary);
        request->setDownloadDirectory(temporary.absolutePath());
        request->setDownloadFileName(temporary.fileName());
        request->accept();
        follow(request);
        return;
    }

    QWidget *owner = ownerFor(request);
    QString name = QFileInfo(request->suggestedFileName()).fileName();
    if (name.isEmpty())
        name = QFileInfo(request->downloadFileName()).fileName();
    if (name.isEmpty())
        name = QStringLiteral("download");

    // A document of the package: open it where it lies, or save a copy.
    const QString packaged = PackageScheme::fileForUrl(m_packageFolder, request->url());
    if (!packaged.isEmpty() && !QFileInfo(packaged).isExecutable()
        && Downloads::isViewable(QMimeDatabase().mimeTypeForFile(packaged).name())) {
        switch (m_askOpenOrSave(owner, name)) {
        case Choice::Read:
            request->cancel();
            if (m_read)
                m_read(owner, packaged);
            return;
        case Choice::Open:
            request->cancel();
            QDesktopServices::openUrl(QUrl::fromLocalFile(packaged));
            return;
        case Choice::Cancel:
            request->cancel();
            return;
        case Choice::Save:
            break;
        }
    }

    QString folder = m_lastFolder;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    const QString chosen = m_askSave(owner, QDir(folder).filePath(name));
    if (chosen.isEmpty()) {
        request->cancel();
        return;
    }
    const QFileInfo target(chosen);
    const QString targetFolder = target.absolutePath();
    m_lastFolder = targetFolder;
    const QString temporary = Downloads::temporaryName(targetFolder, target.fileName());
    request->setDownloadDirectory(targetFolder);
    request->setDownloadFileName(temporary);
    request->accept();

    Download &download = m_downloads[request->id()];
    download.target = target.absoluteFilePath();
    download.temporary = QDir(targetFolder).filePath(temporary);
    download.window = new frmDownload(target.fileName(), owner);
    const quint32 id = request->id();
    connect(download.window, &frmDownload::cancelRequested, this, [this, id] {
        Download &running = m_downloads[id];
        running.cancelAsked = true;
        if (running.request)
            running.request->cancel();
    });
    follow(request);
    download.window->show();
    // The window the user just asked for gets the keyboard.
    download.window->raise();
    download.window->activateWindow();
    emit started(download.window);
}

void DownloadHandler::follow(QWebEngineDownloadRequest *request)
{
    const quint32 id = request->id();
    Download &download = m_downloads[id];
    download.request = request;
    const auto progress = [request, window = download.window] {
        if (window)
            window->showProgress(request->receivedBytes(), request->totalBytes());
    };
    connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, download.window, progress);
    connect(request, &QWebEngineDownloadRequest::totalBytesChanged, download.window, progress);
    // isFinished() lags behind the state: the state tells when it has ended.
    connect(request, &QWebEngineDownloadRequest::stateChanged, this, [this, id, request] {
        switch (request->state()) {
        case QWebEngineDownloadRequest::DownloadCompleted:
        case QWebEngineDownloadRequest::DownloadCancelled:
        case QWebEngineDownloadRequest::DownloadInterrupted:
            if (m_downloads.value(id).request == request)
                end(id);
            break;
        default:
            break;
        }
    });
    progress();
}

QString DownloadHandler::interruptionReason(const Download &download)
{
    const QWebEngineDownloadRequest *request = download.request;
    const int code = int(request->interruptReason());
    // For a file problem the engine's text is vague ("General file operation
    // failure."): the target folder tells the real reason.
    if (Downloads::isFileProblem(code)) {
        const QString folder = QFileInfo(download.target).absolutePath();
        qint64 kept = 0; // of what has arrived
        for (const QString &file : Downloads::temporaryFiles(download.temporary))
            kept += QFileInfo(file).size();
        const qint64 total = request->totalBytes();
        const QString reason = Downloads::folderProblem(folder, total > 0 ? total - kept : 0);
        if (!reason.isEmpty())
            return reason;
        // The folder may be fine again, but what had arrived is gone.
        if (kept < request->receivedBytes())
            return tr("the part that had arrived was removed from the folder %1 before the rest came")
                .arg(Downloads::isolated(folder));
    }
    return Downloads::interruptionText(code, request->interruptReasonString());
}

QString DownloadHandler::failedText(const Download &download, const QString &reason)
{
    return tr("The download of \u201C%1\u201D failed: %2. Nothing was saved.")
        .arg(Downloads::isolated(QFileInfo(download.target).fileName()), reason);
}

void DownloadHandler::end(quint32 id)
{
    Download &download = m_downloads[id];
    if (download.ended)
        return;
    download.ended = true;
    QWebEngineDownloadRequest *request = download.request;
    QString message;
    QString note; // said beside a saved file
    bool saved = false;
    switch (request->state()) {
    case QWebEngineDownloadRequest::DownloadCompleted: {
        // A program can be started from where it was saved.
        QString reason;
        if (Downloads::isProgram(download.temporary) && !Downloads::makeRunnable(download.temporary, &reason))
            note = tr("It could not be marked as a program that can be started: %1.").arg(reason);
        saved = moveIntoPlace(download.temporary, download.target, &reason);
        if (!saved)
            message = tr("\u201C%1\u201D arrived but could not be saved: %2.").arg(Downloads::isolated(download.target), reason);
        break;
    }
    case QWebEngineDownloadRequest::DownloadCancelled:
        // The engine also cancels by itself, when it cannot make the folder.
        if (!download.cancelAsked) {
            const QString reason = Downloads::folderProblem(QFileInfo(download.target).absolutePath(), 0);
            message = failedText(download, reason.isEmpty() ? tr("the download was stopped") : reason);
        }
        break;
    default:
        message = failedText(download, interruptionReason(download));
        // No resuming later: the user has been told it failed.
        request->cancel();
        break;
    }
    if (!saved)
        Downloads::removeTemporary(download.temporary);
    qCDebug(lcDownload) << request->url() << request->state() << download.target << message;
    if (download.window) {
        if (saved)
            download.window->showSaved(download.target, note);
        else if (message.isEmpty())
            download.window->showCancelled();
        else
            download.window->showFailed(message);
    }
    emit finished(saved, saved ? download.target : QString(), saved ? note : message);
}
