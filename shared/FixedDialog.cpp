#include "FixedDialog.h"

#include "FormLook.h"
#include "OnScreen.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>

namespace corvane {

FixedDialog::FixedDialog(QWidget *opener, Options options)
    : QDialog(opener)
    , m_options(options)
{
    // CustomizeWindowHint switches off the default title bar buttons, so just those named here
    // appear.
    Qt::WindowFlags flags = (options & ToolWindow ? Qt::Tool : Qt::Dialog) | Qt::CustomizeWindowHint
                            | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                            | Qt::MSWindowsFixedSizeDialogHint;
    if (options & MinimiseBox)
        flags |= Qt::WindowMinimizeButtonHint;
    setWindowFlags(flags);
    setFont(formFont());
    m_onScreen = keepOnScreen(this);
}

void FixedDialog::giveWayOnSmallScreens(QWidget *control)
{
    m_onScreen->setGivesWay(control);
}

void FixedDialog::finishForm()
{
    setFixedSize(size());
}

// `label` must lie inside this dialog, because the loop climbs from parent to parent until it
// reaches it.
void FixedDialog::growToFit(QLabel *label)
{
    const int extra = label->heightForWidth(label->width()) - label->height();
    if (extra <= 0)
        return;
    QWidget *grown = label;
    grown->resize(grown->width(), grown->height() + extra);
    // At each level, siblings that start lower than the grown widget move down, then the parent
    // grows. A label 30 high that needs 45 shifts and enlarges everything on the way up by 15.
    while (grown != this) {
        QWidget *around = grown->parentWidget();
        for (QWidget *sibling : around->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (sibling != grown && sibling->y() > grown->y()) // below its top edge
                sibling->move(sibling->x(), sibling->y() + extra);
        }
        if (around == this)
            setFixedHeight(height() + extra);
        else
            around->resize(around->width(), around->height() + extra);
        grown = around;
    }
}

void FixedDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_placed)
        return;
    m_placed = true;
    QWidget *opener = parentWidget() ? parentWidget()->window() : nullptr;
    if ((m_options & OverOpener) && opener && opener->isVisible()) {
        QRect frame = OnScreen::frameGeometry(this);
        frame.moveCenter(opener->frameGeometry().center());
        OnScreen::placeFrame(this, frame.topLeft());
    } else {
        centreOnScreen(this, opener ? opener->screen() : QGuiApplication::primaryScreen());
    }
}

void FixedDialog::keyPressEvent(QKeyEvent *event)
{
    // QDialog would close on Esc, so the key is swallowed here.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !(m_options & EscapeCloses)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace corvane
