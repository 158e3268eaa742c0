#include "windows/frmPaypal.h"

#include "LinkLook.h"
#include "OpenLink.h"
#include "ProductAddresses.h"
#include "Version.h"
#include "frmLicences.h"

namespace {

void setTextColour(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

frmPaypal::frmPaypal(QWidget *parent)
    : FixedDialog(parent, EscapeCloses)
{
    setupUi(this);
    Label3->setText(QStringLiteral("version " PAGEWRIGHT_VERSION)); // the .ui names the version too
    finishForm();
    Command1->setDefault(true);

    // The product name in the colour of an active window's title.
    const QColor titleColour = palette().color(QPalette::Active, QPalette::Highlight);
    setTextColour(Label1, titleColour);
    setTextColour(Label2, titleColour);
    Label10->setText(corvane::addresses::vendorHost);
    Label12->setText(corvane::addresses::vendorSupportEmail);
    corvane::ColourLinkLabel(Label10);
    corvane::ColourLinkLabel(Label12);

    // The links come first in the Tab order; the window opens on "Close".
    Command1->setFocus();

    connect(Command1, &QPushButton::clicked, this, &frmPaypal::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmPaypal::Command2_Click);
    connect(Label10, &ClickLabel::clicked, this, &frmPaypal::Label10_Click);
    connect(Label12, &ClickLabel::clicked, this, &frmPaypal::Label12_Click);
}

void frmPaypal::Command1_Click()
{
    close();
}

void frmPaypal::Command2_Click()
{
    frmLicences form(QStringLiteral("pagewright"), {{QStringLiteral("qt"), QString::fromLatin1(qVersion())}}, this);
    form.exec();
}

void frmPaypal::Label10_Click()
{
    corvane::OpenLink(this, corvane::addresses::vendorPage(QStringLiteral("/")));
}

void frmPaypal::Label12_Click()
{
    corvane::OpenLink(this, corvane::addresses::vendorPage(corvane::addresses::pathContact));
}
