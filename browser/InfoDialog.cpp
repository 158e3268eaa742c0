/*
 * Gives small dialogs one look and places them when first shown. A form builds its controls after
 * this constructor, then fixes its size with finishForm; centring waits for the show event, when
 * the final size is known.
 */
#include "InfoDialog.h"

#include "FormLook.h"
#include "InfoTexts.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>

InfoDialog::InfoDialog(QWidget *opener, Place place)
    : QDialog(opener)
    , m_place(place)
{
    initInfoResources();
    // A tool window owned by its opener stays out of the task bar and above it.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setFont(corvane::formFont());
}

void InfoDialog::finishForm()
{
    setFixedSize(size());
}

// The label must lie inside this dialog, because the loop climbs its parents until it reaches the
// window. A label 26 high that needs 39 makes each level 13 taller.
void InfoDialog::growToFit(QLabel *label)
{
    const int extra = label->heightForWidth(label->width()) - label->height();
    if (extra <= 0)
        return;
    QWidget *grown = label;
    grown->resize(grown->width(), grown->height() + extra);
    while (grown != this) {
        QWidget *around = grown->parentWidget();
        for (QWidget *sibling : around->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            // Widgets level with or above the grown one's top edge stay where they are.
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

void InfoDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_placed)
        return;
    // Set once, so a dialog hidden and shown again is not centred anew.
    m_placed = true;
    QWidget *opener = parentWidget() ? parentWidget()->window() : nullptr;
    QRect frame = frameGeometry();
    if (m_place == Place::OverOpener && opener && opener->isVisible()) {
        frame.moveCenter(opener->frameGeometry().center());
        move(frame.topLeft());
    } else {
        corvane::centreOnScreen(this, opener ? opener->screen() : QGuiApplication::primaryScreen());
    }
}

void InfoDialog::keyPressEvent(QKeyEvent *event)
{
    // QDialog would close on a plain Esc, so the key is used up here unless the form allows it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !escapeCloses) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
