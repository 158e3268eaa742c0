#pragma once

#include <QString>
#include <QtGlobal>

// Folders held open while pages are written into them: every file is then
// named relative to the open folder (the *at() calls), so a folder that is
// replaced by a link meanwhile is not followed.
namespace pagewright {

#ifdef Q_OS_UNIX
class FolderHandle
{
public:
    FolderHandle() = default;
    explicit FolderHandle(int fd) : m_fd(fd) {}
    FolderHandle(FolderHandle &&other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    FolderHandle &operator=(FolderHandle &&other) noexcept;
    FolderHandle(const FolderHandle &) = delete;
    FolderHandle &operator=(const FolderHandle &) = delete;
    ~FolderHandle();

    int fd() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Opens the folder at path as it is now; on failure not open, with the reason.
FolderHandle openFolder(const QString &path, QString &reason);

// Opens `relative` below the folder `base`, one name at a time, following no
// link and never "..": a folder when `wantFolder`, else a regular file for
// reading. -1 with the reason when it cannot, or when it would leave base.
int openBeneath(int base, const QString &relative, bool wantFolder, QString &reason);

enum class Existing { Nothing, Ours, Foreign, Link };
// What has `name` in the folder: nothing, a page pagewright wrote (its
// marker first), a symbolic link, or anything else.
Existing existingFile(int folder, const QString &name);

// Reads at most `limit` + 1 bytes from fd (which it closes).
QByteArray readAllFrom(int fd, qint64 limit, QString &reason);
#endif

} // namespace pagewright
