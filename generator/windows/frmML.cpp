#include "windows/frmML.h"

#include "LinkLook.h"
#include "OpenLink.h"
#include "ProductAddresses.h"

#include <QTextDocument>
#include <QKeyEvent>

frmML::frmML(QWidget *parent)
    : pagewright::PageWindow(parent, QStringLiteral("frmDir2"))
{
    setupUi(this);
    setUpPage({Text9, Text10, Text11, Text12, Command2, Command3, Text13, Text14}, {});
    corvane::ColourLinkLabel(Label11);
    Text8->installEventFilter(this);

    connect(Command1, &QPushButton::clicked, this, &frmML::Command1_Click);
    connect(Label11, &ClickLabel::clicked, this, &frmML::Label11_Click);
}

bool frmML::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the order code makes a new line, as in any box of several
    // lines (a half-typed tag is not made into a page); Ctrl+Enter presses
    // "Generate Page".
    if (watched == Text8 && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ControlModifier)
                Command1->click();
            else
                Text8->insertPlainText(QStringLiteral("\n"));
            return true;
        }
    }
    return pagewright::PageWindow::eventFilter(watched, event);
}

void frmML::Command1_Click()
{
    // toRawText() keeps no-break spaces, which toPlainText() would turn into ordinary ones. It
    // marks line ends with Unicode separators, so the text goes through fromRawText() first.
    generate(pagewright::OrderKind::HtmlCode, pagewright::fromRawText(Text8->document()->toRawText()));
}

void frmML::Label11_Click()
{
    corvane::OpenLink(this, corvane::addresses::paypalOrderCodeHelp());
}

QString frmML::orderText() const
{
    return pagewright::fromRawText(Text8->document()->toRawText());
}
