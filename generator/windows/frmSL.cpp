#include "windows/frmSL.h"

#include "windows/PageMessages.h"
#include "windows/OneLineField.h"
#include "ResaleTerms.h"
#include "page/SiteFiles.h"
#include "windows/frmDir.h"

#include <QDir>

frmSL::frmSL(QWidget *parent)
    : FixedDialog(parent, EscapeCloses)
{
    setupUi(this);
    QFont ellipsis = Command2->font();
    ellipsis.setPointSizeF(9.75);
    Command2->setFont(ellipsis);
    finishForm();

    for (QLineEdit *field : {Text8, Text9, Text10, Text11, Text12})
        makeOneLineField(field);
    // The default folder is made here, so the folder chooser can open it.
    const QString folder = pagewright::defaultFolder();
    QDir().mkpath(folder);
    Text10->setText(QDir::toNativeSeparators(folder));
    // The package's list price, as the reseller would type it.
    Text12->setText(pagewright::priceText(corvane::resale::listPriceCents).mid(corvane::resale::currencySymbol.size()));

    connect(Command1, &QPushButton::clicked, this, &frmSL::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmSL::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &frmSL::Command3_Click);
}

void frmSL::Command1_Click()
{
    pagewright::generatePage(this, {pagewright::OrderKind::SingleUrl, Text8->text(), Text9->text(),
                                    Text10->text(), Text11->text(), Text12->text()});
}

void frmSL::Command2_Click()
{
    frmDir chooser(this);
    chooser.exec();
}

void frmSL::Command3_Click()
{
    close();
}
