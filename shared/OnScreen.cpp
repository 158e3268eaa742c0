#include "OnScreen.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#if __has_include(<xcb/xcb.h>)
#include <xcb/xcb.h>
#endif

namespace corvane {

namespace {

// The smallest a control that gives way becomes.
constexpr QSize smallestGivingWay{120, 80};

} // namespace

OnScreen::OnScreen(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    window->installEventFilter(this);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

OnScreen *keepOnScreen(QWidget *window)
{
    if (auto *keeper = window->findChild<OnScreen *>(QString(), Qt::FindDirectChildrenOnly))
        return keeper;
    return new OnScreen(window);
}

QMargins OnScreen::frameMargins(const QWidget *window)
{
    // The native window's: a widget learns its frame only when it moves.
    if (const QWindow *handle = window->windowHandle())
        return handle->frameMargins();
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

bool OnScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Show:
            m_fitted = {-1, -1, -1, -1};
            m_exposed = false;
            // The native window (made anew when the window's kind changes)
            // tells when the window manager has mapped it.
            if (QWindow *handle = m_window->windowHandle(); handle != m_handle) {
                if (m_handle)
                    m_handle->removeEventFilter(this);
                m_handle = handle;
                if (handle)
                    handle->installEventFilter(this);
            }
            checkSoon();
            break;
        case QEvent::WindowActivate:
        case QEvent::Move:
        case QEvent::Resize:
            if (m_window->isVisible())
                checkSoon();
            break;
        default:
            break;
        }
    } else if (watched == m_handle && event->type() == QEvent::Expose && !m_exposed && m_handle->isExposed()) {
        // Mapped, so framed and placed by the window manager: whatever
        // placement it dropped on the way is asked for again, once.
        m_exposed = true;
        QTimer::singleShot(0, this, [this] { check(true); });
    }
    return QObject::eventFilter(watched, event);
}

bool OnScreen::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
#if __has_include(<xcb/xcb.h>)
    if (m_handle && m_handle->handle() && eventType == "xcb_generic_event_t") {
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY
            && reinterpret_cast<const xcb_property_notify_event_t *>(event)->window == m_handle->winId())
            checkSoon();
    }
#else
    Q_UNUSED(eventType)
    Q_UNUSED(message)
#endif
    return false;
}

void OnScreen::checkSoon()
{
    if (m_checkPosted)
        return;
    m_checkPosted = true;
    QTimer::singleShot(0, this, [this] {
        m_checkPosted = false;
        check();
    });
}

void OnScreen::check(bool again)
{
    if (!m_window->isVisible())
        return;
    const QMargins frame = frameMargins(m_window);
    if (frame.left() < 0 || frame.top() < 0 || frame.right() < 0 || frame.bottom() < 0)
        return; // the frame of a size that is still changing
    if (frame != m_fitted) {
        emit frameChanged();
        fit(frameMargins(m_window), again);
    } else if (again || tooLarge(frame)) {
        // Asked again, or grown past the room since (a size the window
        // manager kept or a layout asked for): fitted once more.
        fit(frame, again);
    }
    // Fitted with this frame otherwise; the user may move the window since.
}

QSize OnScreen::room(const QMargins &frame) const
{
    const QScreen *screen = m_window->screen();
    if (!screen)
        return QWIDGETSIZE_MAX * QSize(1, 1);
    const QRect available = screen->availableGeometry();
    return {available.width() - frame.left() - frame.right(), available.height() - frame.top() - frame.bottom()};
}

bool OnScreen::tooLarge(const QMargins &frame) const
{
    const QSize fits = room(frame);
    return m_window->width() > fits.width() || m_window->height() > fits.height();
}

void OnScreen::fit(const QMargins &frame, bool again)
{
    m_fitted = frame;
    const QScreen *screen = m_window->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QSize room = this->room(frame);
    const int dx = std::max(0, m_window->width() - room.width());
    const int dy = std::max(0, m_window->height() - room.height());
    if (dx > 0 || dy > 0) {
        if (m_window->minimumSize() != m_window->maximumSize())
            m_window->resize(m_window->size().boundedTo(room).expandedTo(m_window->minimumSize()));
        else if (m_givesWay)
            shrinkFixed(dx, dy);
    }
    // The frame's top left: inside the area, or at its top left when the
    // window is larger still (so its title bar can be reached).
    const QSize outer = m_window->size().grownBy(frame);
    QWindow *handle = m_window->windowHandle();
    const QPoint at = handle ? handle->framePosition() : m_window->pos();
    const QPoint placed(std::clamp(at.x(), available.left(), std::max(available.left(), available.right() + 1 - outer.width())),
                        std::clamp(at.y(), available.top(), std::max(available.top(), available.bottom() + 1 - outer.height())));
    // Asked again only of a framed window, where a window manager placed it.
    if (placed == at && !(again && !frame.isNull()))
        return;
    if (handle)
        handle->setFramePosition(placed);
    else
        m_window->move(placed);
}

void OnScreen::shrinkFixed(int dx, int dy)
{
    QWidget *control = m_givesWay;
    dx = std::min(dx, std::max(0, control->width() - smallestGivingWay.width()));
    dy = std::min(dy, std::max(0, control->height() - smallestGivingWay.height()));
    if (dx == 0 && dy == 0)
        return;
    const QRect was = control->geometry();
    control->resize(was.width() - dx, was.height() - dy);
    QWidget *shrunk = control;
    QRect shrunkWas = was;
    while (shrunk != m_window) {
        QWidget *around = shrunk->parentWidget();
        for (QWidget *sibling : around->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (sibling == shrunk || sibling->isWindow())
                continue;
            // Below the control: up; right of it: left.
            const QRect place = sibling->geometry();
            const int up = place.top() > shrunkWas.bottom() ? dy : 0;
            const int left = place.left() > shrunkWas.right() ? dx : 0;
            sibling->move(place.x() - left, place.y() - up);
        }
        shrunkWas = around->geometry();
        if (around == m_window)
            m_window->setFixedSize(m_window->width() - dx, m_window->height() - dy);
        else
            around->resize(around->width() - dx, around->height() - dy);
        shrunk = around;
    }
}

} // namespace corvane
