#include "frmOptions.h"

#include "SettingsStore.h"

#include <QMessageBox>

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

frmOptions::frmOptions(QWidget *opener)
    : FixedDialog(opener, ToolWindow | EscapeCloses)
{
    setupUi(this);
    Option1->setId(Option1_0, 0);
    Option1->setId(Option1_1, 1);
    connect(Command1, &QPushButton::clicked, this, &frmOptions::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmOptions::Command2_Click);
    Form_Load();
    finishForm();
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
    Option1->button(readSwitch(intBrowser) == Switch::On ? 1 : 0)->setChecked(true);
    Command1->setFocus();
}

void frmOptions::Command1_Click()
{
    using namespace SettingsStore;
    std::optional<SaveFailure> failed;
    const auto save = [&failed](const Key &key, const QString &value) {
        if (auto failure = SaveSetting(key, value); failure && !failed)
            failed = failure;
    };
    save(SplashScreen, switchText(Check1->isChecked()));

    const QString searchMode = switchText(Check3->isChecked());
    save(NewSearchWin, searchMode);
    emit searchModeChosen(searchMode);

    const bool compact = Check4->isChecked();
    save(CompactMode, switchText(compact));
    emit compactModeChosen(compact);

    save(IntBrowser, switchText(Option1_1->isChecked()));

    const bool addressBar = Check2->isChecked();
    save(UrlBox, switchText(addressBar));
    emit addressBarChosen(addressBar);

    if (failed) {
        QMessageBox box(QMessageBox::Warning, tr("Options not saved"),
                        tr("Your options could not be saved in \u2068%1\u2069: %2.\n\n"
                           "They apply until packview ends; the next start will not know them.")
                            .arg(failed->file, failed->reason),
                        QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("optionsNotSaved"));
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }

    accept();
}

void frmOptions::Command2_Click()
{
    reject();
}
