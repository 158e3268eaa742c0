#include "frmReadme.h"

#include "InfoTexts.h"

frmReadme::frmReadme(QWidget *opener)
    : FixedDialog(opener, ToolWindow | OverOpener | EscapeCloses)
{
    initInfoResources();
    setupUi(this);
    finishForm();
    Text1->setPlainText(InfoTexts::readme());
    Command1->setFocus();
    connect(Command1, &QPushButton::clicked, this, &frmReadme::Command1_Click);
}

void frmReadme::Command1_Click()
{
    close();
}
