#pragma once

#include <QListWidget>

// The folder list of the folder choosers: the current folder's path as a
// ladder of its ancestors, then its subfolders. A double-click (or Enter)
// opens the folder under the cursor; a single click only highlights it.
class FolderList : public QListWidget
{
    Q_OBJECT
public:
    explicit FolderList(QWidget *parent = nullptr);

    QString path() const { return m_path; }

    // Moves the list to folder. Returns false, leaving the list as it was,
    // when the folder does not exist or cannot be read.
    bool setPath(const QString &folder);

signals:
    void pathChanged(const QString &path);

private:
    void open(QListWidgetItem *item);

    QString m_path;
};
