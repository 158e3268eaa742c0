#include "FormWindow.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

FormWindow::FormWindow(QWidget *parent, Options options)
    : QDialog(parent), m_options(options)
{
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                            | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (options & MinimiseBox)
        flags |= Qt::WindowMinimizeButtonHint;
    setWindowFlags(flags);

    QFont formFont(QStringList{QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans"), QStringLiteral("sans-serif")});
    formFont.setPointSizeF(8.25);
    setFont(formFont);
}

void FormWindow::finishForm()
{
    setFixedSize(size());
    const QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void FormWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !(m_options & EscCancels)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
