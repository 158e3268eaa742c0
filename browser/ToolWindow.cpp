/*
 * Gives a dialog its tool-window flags and font, and later fixes its size and centres it.
 */
#include "ToolWindow.h"

#include "FormLook.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

namespace corvane {

void setToolWindowLook(QDialog *window)
{
    // Changing the flags hides a window that is already visible, so this belongs before show().
    window->setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowCloseButtonHint);
    window->setFont(formFont());
}

void fixSizeAndCentre(QDialog *window)
{
    window->setFixedSize(window->size());
    const QWidget *parent = window->parentWidget();
    centreOnScreen(window, parent ? parent->screen() : QGuiApplication::primaryScreen());
}

} // namespace corvane
