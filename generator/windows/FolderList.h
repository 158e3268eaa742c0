#pragma once

#include <QListWidget>

// The folder list of the folder choosers: the current folder's path as a
// ladder of its ancestors, then its subfolders, each shown by its name and
// indented by its depth. A click (or the arrow keys, or typing the start of a
// name) highlights a folder; a double-click (or Enter) opens it.
class FolderList : public QListWidget
{
    Q_OBJECT
public:
    explicit FolderList(QWidget *parent = nullptr);

    // The folder whose contents the list shows.
    QString path() const { return m_path; }

    // The folder of the highlighted entry; the list's folder when none is.
    QString highlightedPath() const;

    // Moves the list to folder and highlights it. Returns false, leaving the
    // list as it was, when the folder does not exist or cannot be read.
    bool setPath(const QString &folder);

signals:
    void pathChanged(const QString &path);
    void highlightedPathChanged(const QString &path);

private:
    void open(QListWidgetItem *item);

    QString m_path;
};
