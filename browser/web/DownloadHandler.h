#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class QFileDialog;
class QWebEngineDownloadRequest;
class QWebEnginePage;
class QWebEngineProfile;
class QWidget;
class frmDownload;

// Offers every download of the web views: asks where to save (with the
// suggested name), shows progress in a frmDownload window that can cancel,
// and says clearly when it fails. The file arrives under a temporary name in
// the chosen folder and takes the chosen name only once complete, so a
// failed or cancelled download leaves nothing under that name. A document
// from the package itself (pack:) may also be opened with the system's
// viewer instead.
class DownloadHandler : public QObject
{
    Q_OBJECT
public:
    explicit DownloadHandler(QObject *parent = nullptr);
    ~DownloadHandler() override;

    // The file names of the downloads still running, of every handler.
    static QStringList runningDownloads();
    // Cancels every running download of every handler, as its window's
    // Cancel does (what was written of it goes).
    static void cancelRunningDownloads();

    // Offers every download that the profile's pages start. One handler per
    // profile: attaching takes over from the handler attached before.
    void attach(QWebEngineProfile *profile);
    // The same flow for an address; `owner` parents the dialogs.
    void download(const QUrl &url, QWidget *owner);

    // The handler attached to `profile`; made (as the profile's child) and
    // attached when there is none. The web views use this one.
    static DownloadHandler *forProfile(QWebEngineProfile *profile);

    // Seams for the two questions, so tests need no native dialogs.
    // Where to save: the suggested path in, the chosen path out (empty: cancel).
    using SaveAsker = std::function<QString(QWidget *owner, const QString &suggestedPath)>;
    enum class Choice { Open, Save, Cancel, Read };
    // For a package document: open it with the system's viewer, or save a copy
    // (a PDF, with a reader set, may be read in packview first).
    using OpenOrSaveAsker = std::function<Choice(QWidget *owner, const QString &fileName)>;
    void setSaveAsker(SaveAsker asker) { m_askSave = std::move(asker); }
    void setOpenOrSaveAsker(OpenOrSaveAsker asker) { m_askOpenOrSave = std::move(asker); }
    // A page that starts a second download without the user's click or key
    // press is asked about once: true allows it and the page's later ones,
    // false blocks them until the page is left. `page` is the page's address.
    using SeveralAsker = std::function<bool(QWidget *owner, const QUrl &page)>;
    void setSeveralAsker(SeveralAsker asker) { m_askSeveral = std::move(asker); }
    static constexpr const char *severalText = "This page wants to download several files.";
    // Reads a PDF of the package inside packview (the file's path).
    using Reader = std::function<void(QWidget *owner, const QString &file)>;
    void setReader(Reader reader) { m_read = std::move(reader); }

signals:
    // A download was accepted and its progress window is shown.
    void started(frmDownload *window);
    // The download ended: saved under `path`, or not (message says why; empty
    // when the user cancelled). A saved download's message is empty or a note
    // on it (a program that could not be marked as one).
    void finished(bool saved, const QString &path, const QString &message);

private:
    // One accepted download. The engine may offer it again under the same id
    // when it resumes after a network failure; it then keeps its names and
    // window.
    struct Download {
        QString target;
        QString temporary;
        QPointer<frmDownload> window;
        QPointer<QWebEngineDownloadRequest> request;
        bool ended = false;
        bool cancelAsked = false; // by the user, through the window
        bool packageProgram = false; // a program of the package, which keeps its run bits
    };

    void offer(QWebEngineDownloadRequest *request);
    // Whether a page may start this download: at the user's request, or the
    // first one it starts by itself, or when the user allowed several.
    bool mayStart(QWebEngineDownloadRequest *request);
    void follow(QWebEngineDownloadRequest *request);
    void end(quint32 id);
    // Why an interrupted download failed, and the sentence that says so.
    static QString interruptionReason(const Download &download);
    static QString failedText(const Download &download, const QString &reason);
    QWidget *ownerFor(QWebEngineDownloadRequest *request) const;

    static QList<DownloadHandler *> &everyHandler();

    QHash<quint32, Download> m_downloads;

    // The downloads a page started without the user, for the document it shows.
    struct PageDownloads {
        QUrl document;
        int started = 0;
        enum class Decision { Undecided, Asking, Allowed, Blocked } decision = Decision::Undecided;
    };
    QHash<const QWebEnginePage *, PageDownloads> m_pageDownloads;

    QPointer<QWebEngineProfile> m_profile;
    QWebEnginePage *m_page = nullptr; // hidden page that runs download()
    QPointer<QWidget> m_pageOwner;
    QString m_packageFolder;
    QString m_lastFolder;
    SaveAsker m_askSave;
    OpenOrSaveAsker m_askOpenOrSave;
    SeveralAsker m_askSeveral;
    Reader m_read;
};

// Plain helpers of the download flow.
namespace Downloads {

// A name to show inside a sentence: isolated, so right-to-left characters in
// it cannot turn the rest of the sentence.
QString isolated(const QString &name);

// A file name in `folder` that does not exist yet, for the file arriving as
// `fileName`: hidden, and ending in ".part".
QString temporaryName(const QString &folder, const QString &fileName);

// Whether a file of this type may be handed to the system's viewer; programs
// never are (packview starts no program).
bool isViewable(const QString &mimeType);

// The name to suggest for a file a server calls `suggested`: path
// separators and a leading dot become "_" (no folder, nothing hidden), and
// the rest as SafeNames::suggestedFileName makes it.
QString plainName(const QString &suggested);

// Gives a program its run bits: for each class that may read it, as far as the
// process's file-creation mask allows. False with the reason when it fails.
bool makeRunnable(const QString &path, QString *reason);

// A download's temporary file and the files the engine made from it, as far
// as they exist.
QStringList temporaryFiles(const QString &temporary);
// Removes them.
void removeTemporary(const QString &temporary);

// Whether an engine reason code is a problem with the file on disk.
bool isFileProblem(int reason);

// What keeps `folder` from taking a file that still needs `bytesNeeded`
// bytes (0: unknown): gone, not a folder, not writable (the system's reason:
// permission, read-only file system, disk full) or too little free space.
// Empty when nothing is found.
QString folderProblem(const QString &folder, qint64 bytesNeeded);

// The save dialog's filters: the type of `fileName` (by its suffix) first,
// then all files.
QStringList nameFilters(const QString &fileName);

// Sizes Qt's own save dialog to its screen and widens its columns to what
// they show. A native dialog sizes itself.
void fitSaveDialog(QFileDialog *dialog);

// What to tell the user about an interrupted download (an engine reason code
// and the engine's text for it).
QString interruptionText(int reason, const QString &engineText);

} // namespace Downloads
