/*
 * Sets up the frame, font and Esc handling that derived dialogs share.
 */
#include "FormWindow.h"

#include "FormLook.h"

#include <QGuiApplication>
#include <QKeyEvent>

FormWindow::FormWindow(QWidget *parent, Options options)
    : QDialog(parent), m_options(options)
{
    // CustomizeWindowHint drops the default title bar buttons, so only those named here are asked
    // for.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                            | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (options & MinimiseBox)
        flags |= Qt::WindowMinimizeButtonHint;
    setWindowFlags(flags);

    setFont(corvane::formFont());
}

void FormWindow::finishForm()
{
    setFixedSize(size());
    corvane::centreOnScreen(this, parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen());
}

void FormWindow::keyPressEvent(QKeyEvent *event)
{
    // QDialog would close the window on Esc, so the key is swallowed here.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !(m_options & EscCancels)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
