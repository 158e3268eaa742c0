#include "FormLook.h"

#include <QScreen>
#include <QStringList>
#include <QWidget>

namespace corvane {

QFont formFont()
{
    QFont font(QStringList{QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans"), QStringLiteral("sans-serif")});
    font.setPointSizeF(8.25);
    return font;
}

void centreOnScreen(QWidget *window, const QScreen *screen)
{
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

} // namespace corvane
