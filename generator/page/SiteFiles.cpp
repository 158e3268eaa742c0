#include "page/SiteFiles.h"

#include "page/Folder.h"
#include "page/Logging.h"
#include "page/SalesPage.h"

#include "ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <QHash>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pagewright {

namespace {

// The largest site file the program copies: its pictures are tens of kB.
constexpr qint64 kMaxSiteFile = 16 << 20;

// The site's files relative to its folder, sorted: the build writes the list
// from the files it puts into sales-site/ of the program folder, so that the
// folder need not be walked each run.
const QStringList &siteFileNames()
{
    static const QStringList names = {
#include "SiteFileNames.inc"
    };
    return names;
}

// A file of the site in the program folder (one copy serves the program and
// its windows); empty with `reason` set when it cannot be read.
QByteArray siteFile(const QString &name, QString *reason = nullptr)
{
    QFile file(corvane::programFile(QStringLiteral("sales-site/") + name));
    QByteArray bytes;
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxSiteFile
        || (bytes = file.read(kMaxSiteFile)).size() != file.size() || bytes.isEmpty()) {
        if (reason)
            *reason = QStringLiteral("Its source, the file %1 of the program's sales site, could not be read (%2). "
                                     "Installing pagewright again puts it back.")
                          .arg(QDir::toNativeSeparators(file.fileName()),
                               file.exists() ? file.errorString() : QStringLiteral("it is missing"));
        return {};
    }
    return bytes;
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Writes a new file `name` in the folder; never opens one that is there
// (EEXIST). A failed write removes what it began. 0, or the error.
int writeNewFileAt(int folder, const QByteArray &name, const QByteArray &bytes)
{
    const int fd = ::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    int error = 0;
    for (qsizetype written = 0; written < bytes.size() && !error;) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            error = n < 0 ? errno : ENOSPC;
        else
            written += n;
    }
    if (::close(fd) != 0 && !error)
        error = errno;
    if (error)
        ::unlinkat(folder, name.constData(), 0);
    return error;
}

} // namespace

QString defaultFolder()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    return QDir::cleanPath(documents + QLatin1String("/Sales Page"));
}

SiteCopy copySiteFilesAt(int folder)
{
    SiteCopy result;
    QHash<QString, int> subfolders; // "images" and its descriptor
    const auto closeAll = [&] {
        for (const int fd : std::as_const(subfolders))
            ::close(fd);
    };
    for (const QString &name : siteFileNames()) {
        const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
        int at = folder;
        int error = 0;
        if (slash > 0) {
            const QString sub = name.left(slash);
            auto found = subfolders.constFind(sub);
            if (found == subfolders.constEnd()) {
                const QByteArray encoded = QFile::encodeName(sub);
                if (::mkdirat(folder, encoded.constData(), 0777) != 0 && errno != EEXIST)
                    error = errno;
                int fd = -1;
                if (!error) {
                    fd = ::openat(folder, encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                    if (fd < 0)
                        error = errno;
                }
                found = subfolders.insert(sub, fd);
            }
            at = found.value();
            if (at < 0) {
                // A link or a file of the folder's name: its pictures stay as they are.
                if (!error)
                    continue;
            }
        }
        QString unreadable;
        const QByteArray bytes = error ? QByteArray() : siteFile(name, &unreadable);
        if (!unreadable.isEmpty()) {
            qCDebug(lcWrite) << "site file not read" << name << unreadable;
            result.failedFile = name;
            result.reason = unreadable;
            closeAll();
            return result;
        }
        if (!error)
            error = writeNewFileAt(at, QFile::encodeName(name.mid(slash + 1)), bytes);
        if (error == EEXIST)
            continue; // never replaced: the reseller's own file stays
        if (error) {
            qCDebug(lcWrite) << "site file not copied" << name << errorText(error);
            result.failedFile = name;
            result.reason = error == ELOOP || error == ENOTDIR
                ? QStringLiteral("A link or a file has the folder's name %1, and links are not followed.").arg(name.left(slash))
                : errorText(error);
            closeAll();
            return result;
        }
        result.copied << name;
    }
    closeAll();
    if (!result.copied.isEmpty())
        qCDebug(lcWrite) << "copied" << result.copied.size() << "site files";
    return result;
}

SiteCopy copySiteFiles(const QString &folder)
{
    // A folder that is not there gets nothing: writing the page then fails
    // and says so.
    QString reason;
    const FolderHandle handle = openFolder(folder, reason);
    if (!handle.isOpen())
        return {};
    SiteCopy copy = copySiteFilesAt(handle.fd());
    if (!copy.failedFile.isEmpty())
        copy.failedFile = QDir(folder).filePath(copy.failedFile);
    return copy;
}

QString siteFileTaken(const QString &pageFile)
{
    for (const QString &name : siteFileNames()) {
        if (name.compare(pageFile, Qt::CaseInsensitive) == 0)
            return name;
    }
    return {};
}

QString describeCopied(const QStringList &copied)
{
    QStringList parts;
    if (copied.contains(QStringLiteral("contents.html")))
        parts << QStringLiteral("contents.html");
    // Other files are left out of the text. With both kinds it reads like "contents.html and 3
    // pictures in images/"; with neither it is empty.
    const qsizetype pictures = std::count_if(copied.begin(), copied.end(),
                                             [](const QString &n) { return n.startsWith(QLatin1String("images/")); });
    if (pictures == 1)
        parts << QStringLiteral("1 picture in images/");
    else if (pictures > 1)
        parts << QStringLiteral("%1 pictures in images/").arg(pictures);
    return parts.join(QLatin1String(" and "));
}

} // namespace pagewright
