#include "windows/frmSL.h"

#include "windows/frmDir.h"

frmSL::frmSL(QWidget *parent)
    : pagewright::PageWindow(parent)
{
    setupUi(this);
    setUpPage({Text9, Text10, Text11, Text12, Command2, Command3}, {Text8});

    connect(Command1, &QPushButton::clicked, this, &frmSL::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmSL::Command2_Click);
}

void frmSL::Command1_Click()
{
    generate(pagewright::OrderKind::SingleUrl, Text8->text());
}

void frmSL::Command2_Click()
{
    frmDir chooser(this);
    chooser.exec();
}
