#include "frmReadme.h"

#include "InfoTexts.h"

#include <QFontDatabase>
#include <QFontInfo>

namespace {

// The readme is laid out in columns and underlines its headings with "=" and
// "-": it needs a face whose characters are all as wide, at the form's size.
QFont fixedWidthFont(const QFont &formFont)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (!QFontInfo(font).fixedPitch()) {
        font = QFont(QStringLiteral("monospace"));
        font.setStyleHint(QFont::TypeWriter);
    }
    font.setPointSizeF(formFont.pointSizeF());
    return font;
}

} // namespace

frmReadme::frmReadme(QWidget *opener)
    : FixedDialog(opener, ToolWindow | OverOpener)
{
    initInfoResources();
    setupUi(this);
    finishForm();
    Text1->setFont(fixedWidthFont(font()));
    Text1->setPlainText(InfoTexts::readme());
    Command1->setFocus();
    connect(Command1, &QPushButton::clicked, this, &frmReadme::Command1_Click);
}

void frmReadme::Command1_Click()
{
    close();
}
