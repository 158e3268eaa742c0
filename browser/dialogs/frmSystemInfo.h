#pragma once

#include "FixedDialog.h"
#include "cSystemInfo.h"
#include "ui_frmSystemInfo.h"

#include <memory>

// The operating system and web engine in use, each beside what the package
// needs. The facts are gathered at the first loading and kept for the run.
class frmSystemInfo : public corvane::FixedDialog, public Ui::frmSystemInfo
{
    Q_OBJECT
public:
    explicit frmSystemInfo(QWidget *opener = nullptr);

    // The facts every loading shows; gathered on first use.
    static const cSystemInfo &facts();
    // Where the facts come from (the running system unless replaced); forgets
    // the facts gathered so far.
    static void useProvider(std::unique_ptr<SystemInfoProvider> provider);

private slots:
    void Command1_Click();

private:
    void Form_Load();
};
