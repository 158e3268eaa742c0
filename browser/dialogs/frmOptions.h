#pragma once

#include "FixedDialog.h"
#include "SettingsStore.h"
#include "ui_frmOptions.h"

// The five preferences of the package browser. OK stores them all and
// announces the search mode, compact mode and the address row, which the
// running main window applies at once; Cancel, Escape and the close box
// store nothing.
class frmOptions : public corvane::FixedDialog, public Ui::frmOptions
{
    Q_OBJECT
public:
    explicit frmOptions(QWidget *opener = nullptr);

signals:
    // On OK, in this order, each after its value is stored.
    void searchModeChosen(const QString &snum);
    void compactModeChosen(bool on);
    void addressBarChosen(bool shown);

public slots:
    void Command1_Click(); // OK
    void Command2_Click(); // Cancel

private:
    void Form_Load();
};

// Tells the user that `what` ("Your options") could not be stored, and why.
void tellNotSaved(QWidget *owner, const SettingsStore::SaveFailure &failure, const QString &what);
