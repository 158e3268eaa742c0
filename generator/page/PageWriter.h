#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The atomic writer of a page file.
namespace pagewright {

// How a page reaches the disk. Either way the page replaces an earlier one
// in one step, so a failed write leaves the earlier file as it was. Flushed
// also has the page's bytes on the disk before the page takes its name, so
// that a power cut leaves the whole page or the earlier file (for a new page:
// the whole page or none), never an empty or partial one; Unflushed leaves
// that to the system, as cp does: a batch of many pages would otherwise spend
// most of its time waiting for the disk.
enum class Durability { Flushed, Unflushed };

// Writes the page atomically: either the whole file is in place afterwards or
// an earlier file is left untouched. A symbolic link with the page's name is
// refused, never written through. Returns the reason on failure, else empty.
QString writePage(const QString &path, const QByteArray &bytes, Durability durability = Durability::Flushed);

#ifdef Q_OS_UNIX
// The same in the folder open as `folder`: `name` is looked up there only.
QString writePageAt(int folder, const QString &name, const QByteArray &bytes, Durability durability = Durability::Flushed);
#endif

} // namespace pagewright
