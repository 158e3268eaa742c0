/*
 * Shows the licence agreement as plain text in a fixed dialog; resources are initialised before
 * the form is built, and Command1 or Esc closes it.
 */
#include "frmTermsOfUse.h"

#include "InfoTexts.h"

frmTermsOfUse::frmTermsOfUse(QWidget *opener)
    : FixedDialog(opener, ToolWindow | EscapeCloses)
{
    initInfoResources();
    setupUi(this);
    finishForm();
    giveWayOnSmallScreens(Text1);
    Text1->setPlainText(InfoTexts::agreement());
    Command1->setFocus();
    connect(Command1, &QPushButton::clicked, this, &frmTermsOfUse::Command1_Click);
}

void frmTermsOfUse::Command1_Click()
{
    close();
}
