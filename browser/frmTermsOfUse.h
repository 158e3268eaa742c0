/*
 * Declares a dialog that joins the generated form to InfoDialog and adds one button slot.
 */
#pragma once

#include "InfoDialog.h"
#include "ui_frmTermsOfUse.h"

// The package's licence agreement, read-only.
class frmTermsOfUse : public InfoDialog, public Ui::frmTermsOfUse
{
    Q_OBJECT
public:
    explicit frmTermsOfUse(QWidget *opener = nullptr);

private slots:
    void Command1_Click();
};
