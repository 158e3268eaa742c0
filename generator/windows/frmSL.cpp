#include "windows/frmSL.h"

frmSL::frmSL(QWidget *parent)
    : pagewright::PageWindow(parent, QStringLiteral("frmDir"))
{
    setupUi(this);
    setUpPage({Text9, Text10, Text11, Text12, Command2, Command3, Text13, Text14}, {Text8});

    connect(Command1, &QPushButton::clicked, this, &frmSL::Command1_Click);
}

void frmSL::Command1_Click()
{
    generate(pagewright::OrderKind::SingleUrl, Text8->text());
}

QString frmSL::orderText() const
{
    return Text8->text();
}
