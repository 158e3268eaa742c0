#pragma once

#include "FixedDialog.h"
#include "ui_frmPaypal.h"

// "About...": the program's name, version and the vendor's links.
class frmPaypal : public corvane::FixedDialog, public Ui_frmPaypal
{
    Q_OBJECT
public:
    explicit frmPaypal(QWidget *parent = nullptr);

private slots:
    void Command1_Click();
    void Label10_Click();
    void Label12_Click();
};
