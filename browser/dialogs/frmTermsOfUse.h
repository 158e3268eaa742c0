/*
 * Declares the licence dialog, which loads its text on construction and closes through Command1.
 */
#pragma once

#include "FixedDialog.h"
#include "ui_frmTermsOfUse.h"

// The package's licence agreement, read-only.
class frmTermsOfUse : public corvane::FixedDialog, public Ui::frmTermsOfUse
{
    Q_OBJECT
public:
    explicit frmTermsOfUse(QWidget *opener = nullptr);

private slots:
    void Command1_Click();
};
