#include "frmAbout.h"

#include "ComponentVersions.h"

#include "InfoTexts.h"
#include "LinkLook.h"
#include "OpenLink.h"
#include "ProductAddresses.h"
#include "SharpPicture.h"
#include "frmLicences.h"
#include "frmSystemInfo.h"
#include "frmUpdate.h"

#include <QPixmap>

using namespace corvane::addresses;

frmAbout::frmAbout(QWidget *opener)
    : FixedDialog(opener, ToolWindow | EscapeCloses)
{
    initInfoResources();
    setupUi(this);
    finishForm();

    QPalette background = palette();
    background.setColor(QPalette::Window, background.color(QPalette::HighlightedText));
    setPalette(background);
    setAutoFillBackground(true);
    corvane::setSharpPicture(Image3, QStringLiteral(":/images/banner.png"));
    Label1->setText(vendorHost);
    Label8->setText(vendorSupportEmail);

    connect(Command1, &QPushButton::clicked, this, &frmAbout::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmAbout::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &frmAbout::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &frmAbout::Command4_Click);
    connect(Label1, &ClickLabel::clicked, this, &frmAbout::Label1_Click);
    connect(Label8, &ClickLabel::clicked, this, &frmAbout::Label8_Click);
    connect(Label12, &ClickLabel::clicked, this, &frmAbout::Label12_Click);
    Form_Load();
}

void frmAbout::Form_Load()
{
    corvane::StyleLinkLabels({Label1, Label8, Label12});
    Command1->setFocus();
}

void frmAbout::Command1_Click() { close(); }

void frmAbout::Command2_Click()
{
    // The form can live on the stack because exec() returns only after it has closed.
    frmSystemInfo form(this);
    form.exec();
}

void frmAbout::Command3_Click()
{
    frmUpdate form(this);
    // Must come before exec(), which blocks until the update window is closed.
    form.download = download;
    form.exec();
}

void frmAbout::Command4_Click()
{
    frmLicences form(QStringLiteral("packview"), packviewComponentVersions(), this);
    form.exec();
}

void frmAbout::Label1_Click() { corvane::OpenLink(this, vendorPage(QStringLiteral("/"))); }
void frmAbout::Label8_Click() { corvane::OpenLink(this, vendorPage(pathContact)); }
void frmAbout::Label12_Click() { corvane::OpenLink(this, vendorPage(pathAffiliates)); }
