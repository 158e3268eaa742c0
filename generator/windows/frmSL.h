#pragma once

#include "FixedDialog.h"
#include "ui_frmSL.h"

// "Pagewright - Single URL Order Link": the order button links to one address.
class frmSL : public corvane::FixedDialog, public Ui_frmSL
{
    Q_OBJECT
public:
    explicit frmSL(QWidget *parent = nullptr);

private slots:
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
};
