/*
 * Shows five stored switches as check boxes and a pair of options, and turns them back into "1" or
 * "0" when Command1 is clicked. The constructor wires the buttons and then has Form_Load fill the
 * boxes, so the dialog opens on the stored state. Until Command1_Click runs, changes live in the
 * controls alone.
 */
#include "frmOptions.h"

#include "SettingsStore.h"
#include "ToolWindow.h"
#include "frmMain.h"

namespace {

// A box shows a stored number: 1 ticks, anything else leaves it clear.
Qt::CheckState boxState(const QString &stored)
{
    return SettingsStore::readSwitch(stored) == SettingsStore::Switch::On ? Qt::Checked : Qt::Unchecked;
}

QString switchText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

frmOptions::frmOptions(frmMain &main)
    : QDialog(&main), m_main(main)
{
    setupUi(this);
    corvane::setToolWindowLook(this);
    // Form_Load picks an option by these ids, so they must be set before it runs; button() returns
    // null for an id the group doesn't know.
    Option1->setId(Option1_0, 0);
    Option1->setId(Option1_1, 1);
    connect(Command1, &QPushButton::clicked, this, &frmOptions::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmOptions::Command2_Click);
    Form_Load();
    corvane::fixSizeAndCentre(this);
}

void frmOptions::Form_Load()
{
    using namespace SettingsStore;
    const QString splashScreen = GetSetting(SplashScreen);
    const QString intBrowser = GetSetting(IntBrowser);
    const QString urlBox = GetSetting(UrlBox);
    const QString newSearchWin = GetSetting(NewSearchWin);
    const QString compactMode = GetSetting(CompactMode);

    Check1->setCheckState(boxState(splashScreen));
    Check2->setCheckState(boxState(urlBox));
    Check3->setCheckState(boxState(newSearchWin));
    Check4->setCheckState(boxState(compactMode));
    // One option ends up chosen whatever is stored: "1" picks Option1_1, and a value that doesn't
    // read as On falls back to Option1_0.
    Option1->button(readSwitch(intBrowser) == Switch::On ? 1 : 0)->setChecked(true);
    Command1->setFocus();
}

void frmOptions::Command1_Click()
{
    using namespace SettingsStore;
    SaveSetting(QString::fromLatin1(SplashScreen.name), switchText(Check1->isChecked()));

    // The same text goes to the store and to SNum, which the search reads when it runs, so the
    // next search follows the new mode.
    const QString searchMode = switchText(Check3->isChecked());
    SaveSetting(QString::fromLatin1(NewSearchWin.name), searchMode);
    m_main.SNum->setText(searchMode);

    const bool compact = Check4->isChecked();
    SaveSetting(QString::fromLatin1(CompactMode.name), switchText(compact));
    m_main.ApplyCompactMode(compact);

    SaveSetting(QString::fromLatin1(IntBrowser.name), switchText(Option1_1->isChecked()));

    const bool addressBar = Check2->isChecked();
    SaveSetting(QString::fromLatin1(UrlBox.name), switchText(addressBar));
    m_main.ApplyAddressBar(addressBar);

    accept();
}

void frmOptions::Command2_Click()
{
    reject();
}
