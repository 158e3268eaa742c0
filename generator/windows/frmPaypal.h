#pragma once

#include "FixedDialog.h"
#include "ui_frmPaypal.h"

// "About...": the program's name, version and the vendor's links, and the
// door to the licences of the components it uses.
class frmPaypal : public corvane::FixedDialog, public Ui_frmPaypal
{
    Q_OBJECT
public:
    explicit frmPaypal(QWidget *parent = nullptr);

private slots:
    void Command1_Click();
    void Command2_Click();
    void Label10_Click();
    void Label12_Click();
};
