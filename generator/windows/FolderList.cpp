/*
 * Shows one folder as an indented list: its ancestors from the root down, the folder itself, then
 * its subfolders one level deeper. Each entry carries its full path and its depth as item data,
 * from which the delegate draws the indent. The entries are built in setPath() alone, and opening
 * an entry leads back to it. Highlight moves by the user are announced as they happen, a rebuild
 * only once at its end.
 */
#include "windows/FolderList.h"

#include <QDir>
#include <QFileInfo>
#include <QStyle>
#include <QStyledItemDelegate>

namespace {

constexpr int PathRole = Qt::UserRole;
constexpr int LevelRole = Qt::UserRole + 1;
constexpr int IndentPixels = 12;

// Indents each entry by its depth. The indent is drawn, not typed into the
// text, so typing a name finds the entry that starts with it.
class IndentDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem indented = option;
        indented.rect.setLeft(option.rect.left() + indent(index));
        QStyledItemDelegate::paint(painter, indented, index);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The row is widened by the same indent that paint() uses, so a deep entry has room for
        // its whole name.
        return QStyledItemDelegate::sizeHint(option, index) + QSize(indent(index), 0);
    }

private:
    static int indent(const QModelIndex &index) { return index.data(LevelRole).toInt() * IndentPixels; }
};

} // namespace

FolderList::FolderList(QWidget *parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new IndentDelegate(this));
    connect(this, &QListWidget::itemActivated, this, &FolderList::open);
    connect(this, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *current) {
        // The current item is null when the list loses it, and there is no path to announce then.
        if (current)
            emit highlightedPathChanged(current->data(PathRole).toString());
    });
}

QString FolderList::highlightedPath() const
{
    const QListWidgetItem *item = currentItem();
    return item ? item->data(PathRole).toString() : m_path;
}

bool FolderList::setPath(const QString &folder)
{
    const QFileInfo info(folder);
    // Every test that can refuse the folder comes before clear(), which is what keeps the old list
    // intact on failure.
    if (!info.isDir() || !info.isReadable())
        return false;
    const QString target = QDir::cleanPath(info.absoluteFilePath());
    QDir dir(target);
    if (!dir.isReadable())
        return false;
    const QStringList subfolders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);

    // The ladder from the root down to the folder itself.
    QStringList ladder;
    // For /home/ann this prepends /home/ann, /home and /, so the ladder reads /, /home, /home/ann.
    for (QDir up(target);; ) {
        ladder.prepend(up.absolutePath());
        if (up.isRoot() || !up.cdUp())
            break;
    }

    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);
    blockSignals(true); // the highlight is announced once, below
    clear();
    int level = 0;
    for (const QString &step : ladder) {
        // A root has no file name, so its whole path is shown instead of an empty entry.
        const QString name = level == 0 ? QDir::toNativeSeparators(step) : QFileInfo(step).fileName();
        auto *item = new QListWidgetItem(openIcon, name, this);
        item->setData(PathRole, step);
        item->setData(LevelRole, level);
        ++level;
    }
    // At this point the last row is the folder itself; once the subfolders are added it would be
    // one of them.
    setCurrentRow(count() - 1);
    for (const QString &name : subfolders) {
        auto *item = new QListWidgetItem(closedIcon, name, this);
        item->setData(PathRole, dir.absoluteFilePath(name));
        // The level is now one past the ladder: with /, /home and /home/ann at 0 to 2, the
        // subfolders stand at 3.
        item->setData(LevelRole, level);
    }
    blockSignals(false);

    const bool changed = target != m_path;
    // Stored before the signals go out, so a slot that asks path() gets the new folder. The
    // highlight is announced even for an unchanged folder, since it may have moved back from a
    // subfolder.
    m_path = target;
    if (changed)
        emit pathChanged(m_path);
    emit highlightedPathChanged(highlightedPath());
    return true;
}

void FolderList::open(QListWidgetItem *item)
{
    // setPath() deletes this item along with the others, so it is given a copy of the path and not
    // the item.
    if (item)
        setPath(item->data(PathRole).toString());
}
