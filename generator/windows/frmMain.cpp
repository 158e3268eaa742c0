/*
 * Offers the program's choices and opens a window for each. The opened windows are local objects
 * run with exec(), so a handler waits until its window is closed and then destroys it.
 */
#include "windows/frmMain.h"

#include "LinkLook.h"
#include "page/Logging.h"
#include "OpenLink.h"
#include "ProductAddresses.h"
#include "Version.h"
#include "windows/frmML.h"
#include "windows/frmPaypal.h"
#include "windows/frmSL.h"

frmMain::frmMain(QWidget *parent)
    : FixedDialog(parent, MinimiseBox | EscapeCloses)
{
    setupUi(this);
    // The version is joined to the title by the compiler, so PAGEWRIGHT_VERSION must be a string
    // literal and not a variable.
    setWindowTitle(QStringLiteral("Corvane eBooks Pagewright v" PAGEWRIGHT_VERSION)); // the .ui names the version too
    finishForm();
    corvane::ColourLinkLabel(Label7);
    // The caption's sentence ends in the link: where the font (Verdana, or
    // its substitute) ends Label5's text, the link begins.
    Label7->move(Label5->x() + Label5->fontMetrics().horizontalAdvance(Label5->text()), Label7->y());

    connect(Command1, &QPushButton::clicked, this, &frmMain::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmMain::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &frmMain::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &frmMain::Command4_Click);
    connect(Label7, &ClickLabel::clicked, this, &frmMain::Label7_Click);
}

void frmMain::showEvent(QShowEvent *event)
{
    FixedDialog::showEvent(event);
    // Written each time the window is shown, not only at the start.
    qCDebug(lcStart) << "chooser shown";
}

void frmMain::Command1_Click()
{
    // A new window is built for every click, so nothing typed in an earlier one carries over.
    // Passing this as the parent ties it to the chooser while it is open.
    frmSL window(this);
    window.exec();
}

void frmMain::Command2_Click()
{
    frmML window(this);
    window.exec();
}

void frmMain::Command3_Click()
{
    frmPaypal window(this);
    window.exec();
}

void frmMain::Command4_Click()
{
    close();
}

void frmMain::Label7_Click()
{
    corvane::OpenLink(this, corvane::addresses::vendorPage(corvane::addresses::pathGettingStarted));
}
