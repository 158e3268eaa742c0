#include "ToolWindow.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

namespace corvane {

void setToolWindowLook(QDialog *window)
{
    window->setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowCloseButtonHint);
    QFont font(QStringList{QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans"), QStringLiteral("sans-serif")});
    font.setPointSizeF(8.25);
    window->setFont(font);
}

void fixSizeAndCentre(QDialog *window)
{
    window->setFixedSize(window->size());
    const QWidget *parent = window->parentWidget();
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

} // namespace corvane
