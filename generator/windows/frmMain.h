#pragma once

#include "FixedDialog.h"
#include "ui_frmMain.h"

// The chooser: the program's first window. Picks the kind of order link and
// opens the page window for it; closing it ends the program.
class frmMain : public corvane::FixedDialog, public Ui_frmMain
{
    Q_OBJECT
public:
    explicit frmMain(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Label7_Click();
};
