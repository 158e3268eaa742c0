#include "windows/frmML.h"

#include "windows/PageMessages.h"
#include "windows/OneLineField.h"
#include "ResaleTerms.h"
#include "LinkLook.h"
#include "OpenLink.h"
#include "ProductAddresses.h"
#include "page/SiteFiles.h"
#include "windows/frmDir2.h"

#include <QDir>
#include <QTextDocument>
#include <QKeyEvent>

frmML::frmML(QWidget *parent)
    : FixedDialog(parent, EscapeCloses)
{
    setupUi(this);
    QFont ellipsis = Command2->font();
    ellipsis.setPointSizeF(9.75);
    Command2->setFont(ellipsis);
    finishForm();

    for (QLineEdit *field : {Text9, Text10, Text11, Text12})
        makeOneLineField(field);
    // The default folder is made here, so the folder chooser can open it.
    const QString folder = pagewright::defaultFolder();
    QDir().mkpath(folder);
    Text10->setText(QDir::toNativeSeparators(folder));
    // The package's list price, as the reseller would type it.
    Text12->setText(pagewright::priceText(corvane::resale::listPriceCents).mid(corvane::resale::currencySymbol.size()));
    corvane::ColourLinkLabel(Label11);
    Text8->installEventFilter(this);

    connect(Command1, &QPushButton::clicked, this, &frmML::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmML::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &frmML::Command3_Click);
    connect(Label11, &ClickLabel::clicked, this, &frmML::Label11_Click);
}

bool frmML::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the order code presses the default button; Ctrl+Enter types a
    // line break.
    if (watched == Text8 && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ControlModifier)
                Text8->insertPlainText(QStringLiteral("\n"));
            else
                Command1->click();
            return true;
        }
    }
    return FixedDialog::eventFilter(watched, event);
}

void frmML::Command1_Click()
{
    pagewright::generatePage(this, {pagewright::OrderKind::HtmlCode, pagewright::fromRawText(Text8->document()->toRawText()), Text9->text(),
                                    Text10->text(), Text11->text(), Text12->text()});
}

void frmML::Command2_Click()
{
    frmDir2 chooser(this);
    chooser.exec();
}

void frmML::Command3_Click()
{
    close();
}

void frmML::Label11_Click()
{
    corvane::OpenLink(this, corvane::addresses::paypalOrderCodeHelp());
}
