#include "OnScreen.h"

#include "FrameExtents.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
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
    QMargins frame;
    if (const QWindow *handle = window->windowHandle()) {
        frame = handle->frameMargins();
    } else {
        const QRect outer = window->frameGeometry();
        const QRect inner = window->geometry();
        frame = {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                 outer.bottom() - inner.bottom()};
    }
    // Not mapped yet: the frame the window manager said it will give.
    if (frame.isNull()) {
        if (const auto *keeper = window->findChild<OnScreen *>(QString(), Qt::FindDirectChildrenOnly))
            return keeper->m_announced;
    }
    return frame;
}

QRect OnScreen::frameGeometry(const QWidget *window)
{
    const QMargins frame = frameMargins(window);
    return {window->geometry().topLeft() - QPoint(frame.left(), frame.top()), window->size().grownBy(frame)};
}

void OnScreen::placeFrame(QWidget *window, QPoint topLeft)
{
    const QRect frame = frameGeometry(window);
    if (const QScreen *screen = window->screen()) {
        const QRect available = screen->availableGeometry();
        topLeft = {std::clamp(topLeft.x(), available.left(), std::max(available.left(), available.right() + 1 - frame.width())),
                   std::clamp(topLeft.y(), available.top(), std::max(available.top(), available.bottom() + 1 - frame.height()))};
    }
    if (topLeft == frame.topLeft())
        return;
    // The client's place for that frame. QWidget::move() adds the frame the
    // widget last heard of (none before the window is mapped), which is
    // taken off again.
    const QPoint client = topLeft + (window->geometry().topLeft() - frame.topLeft());
    window->move(client - (window->geometry().topLeft() - window->pos()));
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
            // Shown, not yet mapped: sized and placed for its frame now.
            fitForAnnouncedFrame();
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
        // Mapped, so framed and placed by the window manager: checked once,
        // and moved only where the frame is not inside the area.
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

void OnScreen::fitForAnnouncedFrame()
{
    if (!m_handle)
        return;
    m_announced = requestFrameExtents(m_handle).value_or(QMargins());
    if (m_announced.isNull())
        return;
    // A window that lays itself out for its frame does so before mapping.
    emit frameChanged();
    fit(m_announced);
}

void OnScreen::check(bool exposed)
{
    if (!m_window->isVisible())
        return;
    const QMargins frame = frameMargins(m_window);
    if (frame.left() < 0 || frame.top() < 0 || frame.right() < 0 || frame.bottom() < 0)
        return; // the frame of a size that is still changing
    if (frame != m_fitted) {
        emit frameChanged();
        fit(frameMargins(m_window));
    } else if (exposed || tooLarge(frame)) {
        // Just mapped, or grown past the room since (a size the window
        // manager kept or a layout asked for): fitted once more.
        fit(frame);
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

void OnScreen::fit(const QMargins &frame)
{
    m_fitted = frame;
    if (!m_window->screen())
        return;
    const QSize room = this->room(frame);
    const int dx = std::max(0, m_window->width() - room.width());
    const int dy = std::max(0, m_window->height() - room.height());
    if (dx > 0 || dy > 0) {
        if (m_window->minimumSize() != m_window->maximumSize())
            m_window->resize(m_window->size().boundedTo(room).expandedTo(m_window->minimumSize()));
        else if (m_givesWay)
            shrinkFixed(dx, dy);
        else
            scrollFixed(room);
    }
    // The frame's top left: inside the area, or at its top left when the
    // window is larger still (so its title bar can be reached).
    placeFrame(m_window, frameGeometry(m_window).topLeft());
}

void OnScreen::scrollFixed(const QSize &room)
{
    if (m_window->layout())
        return; // a laid-out window sizes its controls itself
    auto *area = m_window->findChild<QScrollArea *>(QStringLiteral("OnScreenScroll"), Qt::FindDirectChildrenOnly);
    if (!area) {
        // The controls keep their places and their order, on a page of the
        // window's designed size that scrolls.
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("OnScreenPage"));
        page->setFixedSize(m_window->size());
        const auto controls = m_window->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget *control : controls) {
            if (control->isWindow())
                continue;
            const QRect place = control->geometry();
            const bool shown = !control->isHidden();
            control->setParent(page);
            control->setGeometry(place);
            control->setVisible(shown);
        }
        area = new QScrollArea(m_window);
        area->setObjectName(QStringLiteral("OnScreenScroll"));
        area->setFrameShape(QFrame::NoFrame);
        area->setWidget(page);
        area->show();
    }
    // Room for the scroll bar of the direction that is cut, where there is room.
    const QSize page = area->widget()->size();
    const int bar = area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area);
    QSize size = page.boundedTo(room);
    if (size.height() < page.height())
        size.setWidth(std::min(room.width(), page.width() + bar));
    if (size.width() < page.width())
        size.setHeight(std::min(room.height(), page.height() + bar));
    m_window->setFixedSize(size);
    area->setGeometry(m_window->rect());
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
