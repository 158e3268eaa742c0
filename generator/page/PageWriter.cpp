#include "page/PageWriter.h"

#include "FileCreationMask.h"
#include "page/Logging.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace pagewright {

namespace {

// Writes bytes to an open file unbuffered: a write that fails must fail here,
// not in a later flush. A short write sets no error; writing the rest again
// brings out the reason (disk full, file-size limit).
QString writeAll(QFileDevice &file, const QByteArray &bytes)
{
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0)
            break;
        written += n;
    }
    if (written == bytes.size())
        return {};
    return file.error() != QFileDevice::NoError
        ? file.errorString()
        : QStringLiteral("Only %1 of %2 bytes could be written; the disk may be full.").arg(written).arg(bytes.size());
}

// QSaveFile: a temporary file beside the page, flushed to the disk, then
// renamed over the page.
QString writeFlushed(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    if (const QString reason = writeAll(file, bytes); !reason.isEmpty()) {
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

#ifdef Q_OS_UNIX
// The unflushed writer, in as few system calls as cp makes for a file. A new
// page is written into a nameless file of its folder (O_TMPFILE) and linked
// in under its name, which fails if anything has the name: only then is the
// name looked at. A page it replaces is replaced by a rename, as is every
// page where the file system makes no nameless files.

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The permissions a new file gets: 0666 less the umask, read once.
mode_t newFileMode()
{
    static const mode_t mode = mode_t(0666 & ~corvane::fileCreationMask());
    return mode;
}

// Writes all of bytes to fd: 0, or the error.
int writeFully(int fd, const QByteArray &bytes)
{
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        written += n;
    }
    return 0;
}

// Calls make on free names for a temporary file in the page's folder
// (".pagewright-<process>-<n>", short whatever the page's name) until it
// succeeds or fails other than with EEXIST; returns make's result.
template <typename Make>
int atFreeName(const QByteArray &target, QByteArray &name, Make make)
{
    static std::atomic<unsigned> serial = 0;
    static const QByteArray process = QByteArray::number(qint64(::getpid()));
    const QByteArray prefix = target.left(target.lastIndexOf('/') + 1) + ".pagewright-" + process + '-';
    int result = -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = prefix + QByteArray::number(serial++);
        result = make(name.constData());
        if (result >= 0 || errno != EEXIST)
            break;
    }
    return result;
}

// Gives the nameless file fd the name `name`, through its /proc/self/fd
// entry: linkat's AT_EMPTY_PATH needs a privilege a user lacks.
int linkIn(int fd, const char *name)
{
    char self[40];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, self, AT_FDCWD, name, AT_SYMLINK_FOLLOW);
}

// Gives the new file fd the permissions of the regular file `found` it
// replaces, where they differ from a new file's: 0, or the error.
int keepPermissions(int fd, const struct stat *found)
{
    if (found && S_ISREG(found->st_mode) && (found->st_mode & 07777) != newFileMode()
        && ::fchmod(fd, found->st_mode & 07777) != 0)
        return errno;
    return 0;
}

// Renames the written temporary over the page, unless error is set already;
// on any error the temporary goes.
QString renameOver(const QByteArray &temporary, const QByteArray &target, int error)
{
    if (!error && ::rename(temporary.constData(), target.constData()) != 0)
        error = errno;
    if (error) {
        ::unlink(temporary.constData());
        return errorText(error);
    }
    return {};
}

// The page file written under a temporary name, then renamed over the page;
// a page it replaces passes on its permissions. `found` is what lstat found
// at the page's name, if anything.
QString writeNamed(const QByteArray &target, const QByteArray &bytes, const struct stat *found)
{
    QByteArray temporary;
    const int fd = atFreeName(target, temporary, [](const char *name) {
        return ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    });
    if (fd < 0)
        return errorText(errno);
    int error = keepPermissions(fd, found);
    if (!error)
        error = writeFully(fd, bytes);
    if (::close(fd) != 0 && !error)
        error = errno;
    return renameOver(temporary, target, error);
}

// Sets linkFound, writing nothing, when a symbolic link has the page's name.
QString writeUnflushed(const QByteArray &target, const QByteArray &bytes, bool &linkFound)
{
    static const bool procFds = ::access("/proc/self/fd", X_OK) == 0;
    int fd = -1;
    if (procFds) {
        const qsizetype slash = target.lastIndexOf('/');
        const QByteArray folder = slash < 0 ? QByteArray(".") : target.left(std::max<qsizetype>(slash, 1));
        fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return errorText(errno);
    }
    struct stat found;
    if (fd < 0) {
        const bool exists = ::lstat(target.constData(), &found) == 0;
        linkFound = exists && S_ISLNK(found.st_mode);
        return linkFound ? QString() : writeNamed(target, bytes, exists ? &found : nullptr);
    }
    const auto fail = [fd](int error) {
        ::close(fd);
        return errorText(error);
    };
    if (const int error = writeFully(fd, bytes))
        return fail(error);
    if (linkIn(fd, target.constData()) == 0) {
        if (::close(fd) != 0) {
            const int error = errno;
            ::unlink(target.constData());
            return errorText(error);
        }
        return {};
    }
    if (errno != EEXIST)
        return fail(errno);

    // Something has the page's name.
    if (::lstat(target.constData(), &found) == 0) {
        if (S_ISLNK(found.st_mode)) {
            ::close(fd);
            linkFound = true;
            return {};
        }
        if (const int error = keepPermissions(fd, &found))
            return fail(error);
    }
    QByteArray temporary;
    if (atFreeName(target, temporary, [fd](const char *name) { return linkIn(fd, name); }) != 0)
        return fail(errno);
    return renameOver(temporary, target, ::close(fd) != 0 ? errno : 0);
}
#endif

} // namespace

QString writePage(const QString &path, const QByteArray &bytes, Durability durability)
{
    QElapsedTimer timer;
    timer.start();
    // A link with the page's name would have the page written to where it
    // points, which may be outside the chosen folder.
    bool linkFound = false;
    QString reason;
#ifdef Q_OS_UNIX
    const QByteArray target = QFile::encodeName(path);
    if (durability == Durability::Unflushed) {
        reason = writeUnflushed(target, bytes, linkFound);
    } else {
        struct stat found;
        linkFound = ::lstat(target.constData(), &found) == 0 && S_ISLNK(found.st_mode);
        if (!linkFound)
            reason = writeFlushed(path, bytes);
    }
#else
    Q_UNUSED(durability)
    linkFound = QFileInfo(path).isSymLink();
    if (!linkFound)
        reason = writeFlushed(path, bytes);
#endif
    if (linkFound) {
        qCDebug(lcWrite) << "refused link" << path;
        return QStringLiteral("A link with this name is in the folder, and pages are not written through links. "
                              "Remove the link or choose another page name.");
    }
    if (!reason.isEmpty()) {
        qCDebug(lcWrite) << "write failed" << path << reason;
        return reason;
    }
    qCDebug(lcWrite) << "wrote" << bytes.size() << "bytes to" << path << "in" << timer.nsecsElapsed() / 1000 << "us"
                     << (durability == Durability::Flushed ? "flushed" : "unflushed");
    return {};
}

} // namespace pagewright
