#include "DownloadHandler.h"

#include "OpenLink.h"
#include "PackageScheme.h"
#include "ProgramFolder.h"
#include "SafeNames.h"
#include "UserGestures.h"
#include "frmDownload.h"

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

// Warnings and above are on by default, so the debug line in end() shows only when logging rules
// enable this category.
Q_LOGGING_CATEGORY(lcDownload, "packview.download", QtWarningMsg)


namespace {

// Returns the chosen path, or an empty string when the dialog is dismissed; offer() takes empty as
// a cancel.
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

// The Read button exists only when readable is true, and is then the default; otherwise Open is.
// Whatever ends the box without one of the three added buttons counts as Cancel.
DownloadHandler::Choice askOpenOrSaveWithBox(QWidget *owner, const QString &fileName, bool readable)
{
    QMessageBox box(QMessageBox::Question, QObject::tr(" Download"),
                    readable ? QObject::tr("Do you want to read \u201C%1\u201D here, open it in your PDF viewer, "
                                           "or save a copy of it?").arg(Downloads::isolated(fileName))
                             : QObject::tr("Do you want to open \u201C%1\u201D or save a copy of it?").arg(Downloads::isolated(fileName)),
                    QMessageBox::Cancel, owner);
    // The file name comes from outside, and the default text format would render markup found in
    // it.
    box.setTextFormat(Qt::PlainText);
    QPushButton *read = readable ? box.addButton(QObject::tr("&Read"), QMessageBox::AcceptRole) : nullptr;
    QPushButton *open = box.addButton(QObject::tr("&Open"), QMessageBox::AcceptRole);
    QPushButton *save = box.addButton(QObject::tr("&Save..."), QMessageBox::AcceptRole);
    box.setDefaultButton(read ? read : open);
    box.exec();
    // The null test matters: without a Read button the pointer is null, and would equal a null
    // clickedButton().
    if (read && box.clickedButton() == read)
        return DownloadHandler::Choice::Read;
    if (box.clickedButton() == open)
        return DownloadHandler::Choice::Open;
    if (box.clickedButton() == save)
        return DownloadHandler::Choice::Save;
    return DownloadHandler::Choice::Cancel;
}

bool askSeveralWithBox(QWidget *owner, const QUrl &page)
{
    const QString host = page.host().isEmpty() ? page.scheme() + QLatin1Char(':') : page.host();
    QMessageBox box(QMessageBox::Question, QObject::tr(" Download"),
                    QObject::tr(DownloadHandler::severalText) + QLatin1Char('\n')
                        + QObject::tr("%1 started another download without your asking for it.")
                              .arg(Downloads::isolated(SafeNames::escapedAddress(host))),
                    QMessageBox::NoButton, owner);
    box.setTextFormat(Qt::PlainText);
    QPushButton *allow = box.addButton(QObject::tr("&Allow"), QMessageBox::AcceptRole);
    QPushButton *block = box.addButton(QObject::tr("&Block"), QMessageBox::RejectRole);
    box.setDefaultButton(block);
    box.setEscapeButton(block);
    box.exec();
    return box.clickedButton() == allow;
}

// Both paths lie in the same folder, so this is a plain rename and not a copy. On POSIX systems it
// replaces an existing file at the destination, which QFile::rename() refuses to do. The
// error_code overload reports failure without throwing, and reason is written only then.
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
    , m_askSeveral(askSeveralWithBox)
{
    everyHandler().append(this);
}

DownloadHandler::~DownloadHandler()
{
    // Keeps runningDownloads() from following a pointer to a destroyed handler.
    everyHandler().removeAll(this);
}

QList<DownloadHandler *> &DownloadHandler::everyHandler()
{
    static QList<DownloadHandler *> handlers;
    return handlers;
}

// Goes by the target, so the user sees the chosen name and not the temporary one. Ended entries
// are still in the hash and have to be skipped.
QStringList DownloadHandler::runningDownloads()
{
    QStringList names;
    for (const DownloadHandler *handler : std::as_const(everyHandler()))
        for (const Download &download : handler->m_downloads)
            if (!download.ended)
                names << QFileInfo(download.target).fileName();
    return names;
}

void DownloadHandler::cancelRunningDownloads()
{
    for (DownloadHandler *handler : std::as_const(everyHandler()))
        for (Download &download : handler->m_downloads)
            if (!download.ended) {
                download.cancelAsked = true;
                if (download.request)
                    download.request->cancel();
            }
}

namespace {

// The handler attached to each profile: one per profile, so a download is
// offered once.
QHash<QWebEngineProfile *, QPointer<DownloadHandler>> &attached()
{
    // The QPointer turns null when a handler is destroyed before its profile, so forProfile() then
    // makes a new one.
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
        // Without this both handlers would receive downloadRequested and the user would be asked
        // twice.
        disconnect(profile, nullptr, previous, nullptr);
        previous->m_profile = nullptr;
    }
    attached().insert(profile, this);
    m_profile = profile;
    connect(profile, &QWebEngineProfile::downloadRequested, this, &DownloadHandler::offer);
    // The captured profile serves only as a hash key here and is never dereferenced. The signal
    // comes before the profile's children are deleted, so a handler owned by the profile still
    // receives it.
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

// Only starts the transfer: the page's request comes back through downloadRequested to offer(),
// like one started in a view. Without an attached profile, the handler takes over the default one.
void DownloadHandler::download(const QUrl &url, QWidget *owner)
{
    if (!m_profile)
        attach(QWebEngineProfile::defaultProfile());
    // A page keeps its profile for life, so a change of profile needs a new page. On first use the
    // delete acts on null and does nothing.
    if (!m_page || m_page->profile() != m_profile) {
        delete m_page;
        m_page = new QWebEnginePage(m_profile, this);
    }
    m_pageOwner = owner;
    m_page->download(url);
}

QWidget *DownloadHandler::ownerFor(QWebEngineDownloadRequest *request) const
{
    // A request may have no page, and m_page is null until download() has run; without the first
    // test those two nulls would match.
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

    if (!mayStart(request)) {
        qCDebug(lcDownload) << "refused, the page started it by itself:" << request->url();
        request->cancel();
        return;
    }

    QWidget *owner = ownerFor(request);
    // Before anyone sees it: a name cannot reverse itself, break a line,
    // hide itself or lead into another folder.
    const QString name = Downloads::plainName(!request->suggestedFileName().isEmpty()
                                                  ? request->suggestedFileName()
                                                  : QFileInfo(request->downloadFileName()).fileName());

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
            corvane::OpenLink(owner, QUrl::fromLocalFile(packaged).toString()); // says so when nothing opens it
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
    download.packageProgram = !packaged.isEmpty() && QFileInfo(packaged).isExecutable();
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

bool DownloadHandler::mayStart(QWebEngineDownloadRequest *request)
{
    const QWebEnginePage *page = request->page();
    if (!page || page == m_page || UserGestures::recent(page))
        return true;
    const QUrl document = page->url().adjusted(QUrl::RemoveFragment);
    auto found = m_pageDownloads.find(page);
    if (found == m_pageDownloads.end()) {
        found = m_pageDownloads.insert(page, {});
        connect(page, &QObject::destroyed, this, [this, page] { m_pageDownloads.remove(page); });
    }
    if (found->document != document)
        *found = {document};
    using Decision = PageDownloads::Decision;
    switch (found->decision) {
    case Decision::Allowed:
        return true;
    case Decision::Asking: // the page goes on while the user is asked
    case Decision::Blocked:
        return false;
    case Decision::Undecided:
        break;
    }
    if (++found->started < 2)
        return true;
    found->decision = Decision::Asking;
    const bool allowed = m_askSeveral(ownerFor(request), page->url());
    // The page may have gone, or shown another document, meanwhile.
    found = m_pageDownloads.find(page);
    if (found == m_pageDownloads.end() || found->document != document)
        return false;
    found->decision = allowed ? Decision::Allowed : Decision::Blocked;
    return allowed;
}

// Runs once for a new download and again for each resumed request, which then replaces the earlier
// one in the entry.
void DownloadHandler::follow(QWebEngineDownloadRequest *request)
{
    const quint32 id = request->id();
    Download &download = m_downloads[id];
    download.request = request;
    // The window is held through a QPointer copy, so progress after it is gone is ignored.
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
            // After a resume the entry points to the newer request; a late state change of the
            // older one must not end the download.
            if (m_downloads.value(id).request == request)
                end(id);
            break;
        default:
            break;
        }
    });
    // Fills the window at once instead of waiting for the first signal.
    progress();
}

// Has to run before the temporary files are removed, because it measures them.
QString DownloadHandler::interruptionReason(const Download &download)
{
    const QWebEngineDownloadRequest *request = download.request;
    // Passed on as an int because interruptionText() also handles a code that Qt's enum lacks.
    const int code = int(request->interruptReason());
    // For a file problem the engine's text is vague ("General file operation
    // failure."): the target folder tells the real reason.
    if (Downloads::isFileProblem(code)) {
        const QString folder = QFileInfo(download.target).absolutePath();
        qint64 kept = 0; // of what has arrived
        for (const QString &file : Downloads::temporaryFiles(download.temporary))
            kept += QFileInfo(file).size();
        // With 10,000,000 bytes in total and 4,000,000 kept, the folder is checked for the missing
        // 6,000,000. An unknown total passes 0, which skips the free space check.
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
    // The reason is a clause in mid-sentence, without a capital or full stop. Both values go in
    // with one arg() call, so a "%2" inside the file name is not replaced.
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
        // Only the package's own programs can be started from where they were
        // saved; nothing from outside is made runnable, whatever it holds.
        QString reason;
        if (download.packageProgram && !Downloads::makeRunnable(download.temporary, &reason))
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
