#include "FormLook.h"

#include "OnScreen.h"

#include <QEvent>
#include <QFontDatabase>
#include <QObject>
#include <QScreen>
#include <QStringList>
#include <QWidget>

namespace corvane {

QFont formFont()
{
    // Only the families this system has: for a family it lacks, every font
    // made from this one (bold, underlined, a size of its own) would have the
    // font library work out that family's stand-ins again before taking the
    // next family of the list.
    static const QStringList families = [] {
        QStringList wanted{QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")};
        const QStringList present = QFontDatabase::families();
        wanted.removeIf([&present](const QString &family) { return !present.contains(family, Qt::CaseInsensitive); });
        wanted << QStringLiteral("sans-serif");
        return wanted;
    }();
    QFont font(families);
    font.setPointSizeF(8.25);
    return font;
}

void centreOnScreen(QWidget *window, const QScreen *screen)
{
    if (!screen)
        return;
    // The frame the window will have, where the window manager told it.
    QRect frame = OnScreen::frameGeometry(window);
    frame.moveCenter(screen->availableGeometry().center());
    OnScreen::placeFrame(window, frame.topLeft());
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
