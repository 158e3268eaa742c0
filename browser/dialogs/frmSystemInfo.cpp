/*
 * Shows the operating system line and web engine version in a fixed dialog. A function-local
 * static holds the provider and the facts built from it, so later windows reuse the same facts
 * until useProvider replaces the source.
 */
#include "frmSystemInfo.h"

#include "InfoTexts.h"

namespace {

struct Held {
    std::unique_ptr<SystemInfoProvider> provider = std::make_unique<RunningSystem>();
    std::unique_ptr<cSystemInfo> facts;
};

Held &held()
{
    static Held instance;
    return instance;
}

} // namespace

frmSystemInfo::frmSystemInfo(QWidget *opener)
    : FixedDialog(opener, ToolWindow | EscapeCloses)
{
    initInfoResources();
    setupUi(this);
    finishForm();
    connect(Command1, &QPushButton::clicked, this, &frmSystemInfo::Command1_Click);
    Form_Load();
}

const cSystemInfo &frmSystemInfo::facts()
{
    Held &h = held();
    if (!h.facts)
        h.facts = std::make_unique<cSystemInfo>(*h.provider);
    return *h.facts;
}

void frmSystemInfo::useProvider(std::unique_ptr<SystemInfoProvider> provider)
{
    // The facts go first, so they never outlive the provider they were built from.
    held().facts.reset();
    held().provider = std::move(provider);
}

void frmSystemInfo::Form_Load()
{
    lblWinVer->setText(facts().osLine());
    lblIEver->setText(facts().IEVersion());
    growToFit(lblWinVer);
    growToFit(lblIEver);
    Command1->setFocus();
}

void frmSystemInfo::Command1_Click()
{
    close();
}
