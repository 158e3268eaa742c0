#pragma once

#include "FixedDialog.h"
#include "ui_FolderChooser.h"

class QLineEdit;

// "Save to...": picks the folder a page window saves its page in and writes
// it into that window's folder field. It opens at that folder; "Save to"
// always shows the folder highlighted in the list, which OK returns.
// "New Folder..." makes a folder there and opens it. OK is the default
// button and Esc cancels. Each page window makes its own, with its own
// object name: "frmDir" for frmSL, "frmDir2" for frmML.
class FolderChooser : public corvane::FixedDialog, public Ui_FolderChooser
{
    Q_OBJECT
public:
    FolderChooser(QWidget *owner, QLineEdit *folderField, const QString &name);

private slots:
    void Drive1_Change();
    void Dir1_Change(const QString &highlighted);
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

private:
    void fillDrives(const QString &currentDrive);

    QLineEdit *m_folderField;
};
