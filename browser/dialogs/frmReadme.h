#pragma once

#include "FixedDialog.h"
#include "ui_frmReadme.h"

// The package's readme, read-only, in a fixed-width face, centred over the
// window that opened it.
class frmReadme : public corvane::FixedDialog, public Ui::frmReadme
{
    Q_OBJECT
public:
    explicit frmReadme(QWidget *opener = nullptr);

private slots:
    void Command1_Click();
};
