/*
 * Shows the stored settings in the form's controls and on OK writes them back one by one, sending
 * a signal after three of the saves. A failed save stops neither the others nor the signals, so a
 * choice can still apply to the running program; the failure is told at the end.
 */
#include "frmOptions.h"

#include "SettingsStore.h"

#include <QMessageBox>

namespace {

QString switchText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

frmOptions::frmOptions(QWidget *opener)
    : FixedDialog(opener, ToolWindow | EscapeCloses)
{
    setupUi(this);
    // The ids equal the stored IntBrowser values. Without them Qt hands out negative ids, and
    // button(0) or button(1) in Form_Load() would find nothing.
    Option1->setId(Option1_0, 0);
    Option1->setId(Option1_1, 1);
    connect(Command1, &QPushButton::clicked, this, &frmOptions::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmOptions::Command2_Click);
    Form_Load();
    finishForm();
}

void frmOptions::Form_Load()
{
    // Each control shows what takes effect: a stored value other than 0 or 1
    // counts as the default.
    using namespace SettingsStore;
    Check1->setChecked(isOn(SplashScreen));
    Check2->setChecked(isOn(UrlBox));
    Check3->setChecked(isOn(NewSearchWin));
    Check4->setChecked(isOn(CompactMode));
    Option1->button(isOn(IntBrowser) ? 1 : 0)->setChecked(true);
    Command1->setFocus();
}

void frmOptions::Command1_Click()
{
    using namespace SettingsStore;
    std::optional<SaveFailure> failed;
    const auto save = [&failed](const Key &key, const QString &value) {
        // Only the first failure is kept: if the second and fourth saves fail, the message is
        // about the second.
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

    // Comes after the signals because the message box blocks until dismissed; the dialog is
    // accepted either way.
    if (failed)
        tellNotSaved(this, *failed, tr("Your options"));

    accept();
}

void frmOptions::Command2_Click()
{
    reject();
}

void tellNotSaved(QWidget *owner, const SettingsStore::SaveFailure &failure, const QString &what)
{
    // The isolate characters around the file name keep a right-to-left path from reordering the
    // sentence. All three texts go into one arg() call, so a "%1" inside a path is not replaced.
    QMessageBox box(QMessageBox::Warning, QObject::tr("Options not saved"),
                    QObject::tr("%1 could not be saved in \u2068%2\u2069: %3.\n\n"
                                "This applies until packview ends; the next start will not know it.")
                        .arg(what, failure.file, failure.reason),
                    QMessageBox::Ok, owner);
    box.setObjectName(QStringLiteral("optionsNotSaved"));
    // Shows a "<" or "&" in the path or reason as it is instead of reading it as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
