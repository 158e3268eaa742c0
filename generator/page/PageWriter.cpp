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

#ifndef Q_OS_UNIX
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

#endif

#ifdef Q_OS_UNIX
// The writers on a folder descriptor: every name is looked up in that
// folder, so a folder replaced by a link meanwhile is never written through.
// The unflushed writer makes as few system calls as cp makes for a file: a
// new page is written into a nameless file of its folder (O_TMPFILE) and
// linked in under its name, which fails if anything has the name: only then
// is the name looked at. A page it replaces is replaced by a rename, as is
// every page where the file system makes no nameless files.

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

// Calls make on free names for a temporary file in the folder
// (".pagewright-<process>-<n>", short whatever the page's name) until it
// succeeds or fails other than with EEXIST; returns make's result.
template <typename Make>
int atFreeName(QByteArray &name, Make make)
{
    static std::atomic<unsigned> serial = 0;
    static const QByteArray prefix = ".pagewright-" + QByteArray::number(qint64(::getpid())) + '-';
    int result = -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = prefix + QByteArray::number(serial++);
        result = make(name.constData());
        if (result >= 0 || errno != EEXIST)
            break;
    }
    return result;
}

// Gives the nameless file fd the name `name` in the folder, through its
// /proc/self/fd entry: linkat's AT_EMPTY_PATH needs a privilege a user lacks.
int linkIn(int fd, int folder, const char *name)
{
    char self[40];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, self, folder, name, AT_SYMLINK_FOLLOW);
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
QString renameOver(int folder, const QByteArray &temporary, const QByteArray &target, int error)
{
    if (!error && ::renameat(folder, temporary.constData(), folder, target.constData()) != 0)
        error = errno;
    if (error) {
        ::unlinkat(folder, temporary.constData(), 0);
        return errorText(error);
    }
    return {};
}

// The page file written under a temporary name, then renamed over the page;
// a page it replaces passes on its permissions. `found` is what lstat found
// at the page's name, if anything. Flushed: on the disk before the rename,
// and the rename too before returning.
QString writeNamed(int folder, const QByteArray &target, const QByteArray &bytes, const struct stat *found,
                   bool flush)
{
    QByteArray temporary;
    const int fd = atFreeName(temporary, [folder](const char *name) {
        return ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    });
    if (fd < 0)
        return errorText(errno);
    int error = keepPermissions(fd, found);
    if (!error)
        error = writeFully(fd, bytes);
    if (!error && flush && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && !error)
        error = errno;
    const QString reason = renameOver(folder, temporary, target, error);
    if (reason.isEmpty() && flush)
        ::fsync(folder);
    return reason;
}

// Sets linkFound, writing nothing, when a symbolic link has the page's name.
QString writeAt(int folder, const QByteArray &target, const QByteArray &bytes, bool flush, bool &linkFound)
{
    static const bool procFds = ::access("/proc/self/fd", X_OK) == 0;
    int fd = -1;
    if (procFds && !flush) {
        fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return errorText(errno);
    }
    struct stat found;
    if (fd < 0) {
        const bool exists = ::fstatat(folder, target.constData(), &found, AT_SYMLINK_NOFOLLOW) == 0;
        linkFound = exists && S_ISLNK(found.st_mode);
        return linkFound ? QString() : writeNamed(folder, target, bytes, exists ? &found : nullptr, flush);
    }
    const auto fail = [fd](int error) {
        ::close(fd);
        return errorText(error);
    };
    if (const int error = writeFully(fd, bytes))
        return fail(error);
    if (linkIn(fd, folder, target.constData()) == 0) {
        if (::close(fd) != 0) {
            const int error = errno;
            ::unlinkat(folder, target.constData(), 0);
            return errorText(error);
        }
        return {};
    }
    if (errno != EEXIST)
        return fail(errno);

    // Something has the page's name.
    if (::fstatat(folder, target.constData(), &found, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(found.st_mode)) {
            ::close(fd);
            linkFound = true;
            return {};
        }
        if (const int error = keepPermissions(fd, &found))
            return fail(error);
    }
    QByteArray temporary;
    if (atFreeName(temporary, [fd, folder](const char *name) { return linkIn(fd, folder, name); }) != 0)
        return fail(errno);
    return renameOver(folder, temporary, target, ::close(fd) != 0 ? errno : 0);
}
#endif

QString linkRefused()
{
    return QStringLiteral("A link with this name is in the folder, and pages are not written through links. "
                          "Remove the link or choose another page name.");
}

} // namespace

#ifdef Q_OS_UNIX
QString writePageAt(int folder, const QString &name, const QByteArray &bytes, Durability durability)
{
    QElapsedTimer timer;
    timer.start();
    bool linkFound = false;
    const QString reason = writeAt(folder, QFile::encodeName(name), bytes, durability == Durability::Flushed, linkFound);
    if (linkFound) {
        qCDebug(lcWrite) << "refused link" << name;
        return linkRefused();
    }
    if (!reason.isEmpty()) {
        qCDebug(lcWrite) << "write failed" << name << reason;
        return reason;
    }
    qCDebug(lcWrite) << "wrote" << bytes.size() << "bytes to" << name << "in" << timer.nsecsElapsed() / 1000 << "us"
                     << (durability == Durability::Flushed ? "flushed" : "unflushed");
    return {};
}
#endif

QString writePage(const QString &path, const QByteArray &bytes, Durability durability)
{
#ifdef Q_OS_UNIX
    const QFileInfo info(path);
    const int folder = ::open(QFile::encodeName(info.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return errorText(errno);
    const QString reason = writePageAt(folder, info.fileName(), bytes, durability);
    ::close(folder);
    return reason;
#else
    Q_UNUSED(durability)
    if (QFileInfo(path).isSymLink())
        return linkRefused();
    return writeFlushed(path, bytes);
#endif
}

} // namespace pagewright
