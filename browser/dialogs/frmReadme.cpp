#include "frmReadme.h"

#include "InfoTexts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>

#include <algorithm>

namespace {

// The readme is laid out in columns and underlines its headings with "=" and
// "-": it needs a face whose characters are all as wide. At the form's size,
// or a little smaller where that makes its widest line fit `room` pixels, so
// no line is broken in two.
QFont fixedWidthFont(const QFont &formFont, const QString &text, qreal room)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (!QFontInfo(font).fixedPitch()) {
        font = QFont(QStringLiteral("monospace"));
        font.setStyleHint(QFont::TypeWriter);
    }
    const QStringList lines = text.split(QLatin1Char('\n'));
    const qsizetype widest = std::max_element(lines.begin(), lines.end(), [](const QString &a, const QString &b) {
                                 return a.size() < b.size();
                             })->size();
    constexpr qreal smallest = 7;
    for (qreal size = formFont.pointSizeF(); size >= smallest; size -= 0.25) {
        font.setPointSizeF(size);
        if (QFontMetricsF(font).horizontalAdvance(QString(widest, QLatin1Char('M'))) <= room)
            break;
    }
    return font;
}

} // namespace

frmReadme::frmReadme(QWidget *opener)
    : FixedDialog(opener, ToolWindow | OverOpener | EscapeCloses)
{
    initInfoResources();
    setupUi(this);
    finishForm();
    giveWayOnSmallScreens(Text1);
    const QString readme = InfoTexts::readme();
    // The width a line may take: the text box less its scroll bar, the
    // document's margins and the cursor.
    const qreal room = Text1->maximumViewportSize().width() - 2 * Text1->document()->documentMargin() - 1;
    Text1->setFont(fixedWidthFont(font(), readme, room));
    Text1->setPlainText(readme);
    Command1->setFocus();
    connect(Command1, &QPushButton::clicked, this, &frmReadme::Command1_Click);
}

void frmReadme::Command1_Click()
{
    close();
}
