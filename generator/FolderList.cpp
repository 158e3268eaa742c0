/*
 * Shows one folder at a time as indented rows, each carrying its full path as item data.
 * Activating a row passes that path to setPath, which checks the folder, rebuilds all rows and
 * then announces the change.
 */
#include "FolderList.h"

#include <QDir>
#include <QFileInfo>
#include <QStyle>

namespace {

constexpr int PathRole = Qt::UserRole;

QString indent(int level)
{
    return QString(level * 2, QLatin1Char(' '));
}

} // namespace

FolderList::FolderList(QWidget *parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemActivated, this, &FolderList::open);
}

bool FolderList::setPath(const QString &folder)
{
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isReadable())
        return false;
    const QString target = QDir::cleanPath(info.absoluteFilePath());
    QDir dir(target);
    if (!dir.isReadable())
        return false;
    // Read before the list is cleared; every refusal has to come above clear() to leave the old
    // rows standing.
    const QStringList subfolders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);

    // The ladder from the root down to the folder itself.
    QStringList ladder;
    // Walks upwards and prepends, so /srv/site gives "/", "/srv", "/srv/site".
    for (QDir up(target);; ) {
        ladder.prepend(up.absolutePath());
        if (up.isRoot() || !up.cdUp())
            break;
    }

    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);
    clear();
    int level = 0;
    for (const QString &step : ladder) {
        // The root has no file name, so its whole path is shown.
        const QString name = level == 0 ? QDir::toNativeSeparators(step) : QFileInfo(step).fileName();
        auto *item = new QListWidgetItem(openIcon, indent(level) + name, this);
        item->setData(PathRole, step);
        ++level;
    }
    setCurrentRow(count() - 1);
    for (const QString &name : subfolders) {
        auto *item = new QListWidgetItem(closedIcon, indent(level) + name, this);
        item->setData(PathRole, dir.absoluteFilePath(name));
    }

    const bool changed = target != m_path;
    m_path = target;
    // Emitted last, so that a slot sees the new path and rows.
    if (changed)
        emit pathChanged(m_path);
    return true;
}

void FolderList::open(QListWidgetItem *item)
{
    // setPath deletes this item in clear(); the path is copied out first, and item must not be
    // used afterwards.
    if (item)
        setPath(item->data(PathRole).toString());
}
