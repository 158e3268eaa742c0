/*
 * Supplies the common font and centres windows. For centring at first show, a filter object waits
 * for the window's Show event, calls centreOnScreen and then disposes of itself.
 */
#include "FormLook.h"

#include <QEvent>
#include <QObject>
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

namespace {

class CentreOnFirstShow : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched == parent()) {
            auto *window = static_cast<QWidget *>(watched);
            centreOnScreen(window, window->screen());
            // Deleted later, not at once, because the filter is still running.
            deleteLater();
        }
        // False lets the window handle the event as well.
        return false;
    }
};

} // namespace

void centreOnFirstShow(QWidget *window)
{
    // The window owns the filter, so one never shown takes it along when destroyed.
    window->installEventFilter(new CentreOnFirstShow(window));
}

} // namespace corvane
