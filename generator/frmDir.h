#pragma once

#include "FormWindow.h"
#include "ui_frmDir.h"

class QLineEdit;
class frmSL;
class frmML;

// "Save to...": picks the folder a page window saves its page in and writes
// it into that window's folder field. frmDir serves frmSL, frmDir2 frmML.
class FolderChooser : public FormWindow, public Ui_frmDir
{
    Q_OBJECT
protected:
    FolderChooser(QWidget *owner, QLineEdit *folderField);

private slots:
    void Drive1_Change();
    void Dir1_Change();
    void Command1_Click();
    void Command2_Click();

private:
    void fillDrives(const QString &currentDrive);

    QLineEdit *m_folderField;
};

class frmDir : public FolderChooser
{
    Q_OBJECT
public:
    explicit frmDir(frmSL *owner);
};

class frmDir2 : public FolderChooser
{
    Q_OBJECT
public:
    explicit frmDir2(frmML *owner);
};
