#include "page/Folder.h"

#include "page/SalesPage.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace pagewright {

#ifdef Q_OS_UNIX

namespace {
QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
} // namespace

FolderHandle &FolderHandle::operator=(FolderHandle &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

FolderHandle::~FolderHandle()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

FolderHandle openFolder(const QString &path, QString &reason)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        reason = errorText(errno);
    return FolderHandle(fd);
}

int openBeneath(int base, const QString &relative, bool wantFolder, QString &reason)
{
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (relative.startsWith(QLatin1Char('/')) || parts.contains(QStringLiteral(".."))) {
        reason = QStringLiteral("it is outside the batch file's folder");
        return -1;
    }
    int at = base;
    int fd = ::fcntl(base, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        reason = errorText(errno);
        return -1;
    }
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (parts[i] == QLatin1String("."))
            continue;
        const bool last = i == parts.size() - 1;
        const int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | ((last && !wantFolder) ? O_NONBLOCK : O_DIRECTORY);
        at = ::openat(fd, QFile::encodeName(parts[i]).constData(), flags);
        const int error = errno;
        ::close(fd);
        if (at < 0) {
            reason = error == ELOOP || error == ENOTDIR
                ? QStringLiteral("\"%1\" in it is a link or no folder, and links are not followed").arg(shownName(parts[i]))
                : errorText(error);
            return -1;
        }
        fd = at;
    }
    if (!wantFolder) {
        struct stat info;
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            reason = QStringLiteral("it is no regular file");
            return -1;
        }
    }
    return fd;
}

Existing existingFile(int folder, const QString &name)
{
    const QByteArray encoded = QFile::encodeName(name);
    struct stat info;
    if (::fstatat(folder, encoded.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return Existing::Nothing;
    if (S_ISLNK(info.st_mode))
        return Existing::Link;
    if (!S_ISREG(info.st_mode))
        return Existing::Foreign;
    const int fd = ::openat(folder, encoded.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return Existing::Foreign;
    QByteArray start(kPageMarker.size(), '\0');
    qsizetype got = 0;
    while (got < start.size()) {
        const ssize_t n = ::read(fd, start.data() + got, size_t(start.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    start.truncate(got);
    return writtenByPagewright(start) ? Existing::Ours : Existing::Foreign;
}

QByteArray readAllFrom(int fd, qint64 limit, QString &reason)
{
    QByteArray bytes;
    char buffer[65536];
    while (bytes.size() <= limit) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            reason = errorText(errno);
            break;
        }
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    ::close(fd);
    return bytes;
}

#endif

} // namespace pagewright
