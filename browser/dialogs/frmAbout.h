#pragma once

#include "FixedDialog.h"
#include "ui_frmAbout.h"

#include <QUrl>
#include <functional>

// The about box: banner, the vendor's links, legal text, and the doors to
// the system information, the update check and the licences.
class frmAbout : public corvane::FixedDialog, public Ui::frmAbout
{
    Q_OBJECT
public:
    explicit frmAbout(QWidget *opener = nullptr);

    // Handed on to the update window that "Check for Update" opens.
    std::function<void(const QUrl &, QWidget *)> download;

private slots:
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Label1_Click();
    void Label8_Click();
    void Label12_Click();

private:
    void Form_Load();
};
