#include "OnScreen.h"

#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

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
    m_poll.setInterval(250);
    connect(&m_poll, &QTimer::timeout, this, [this] {
        check();
        // A frame was reported, or none comes (a platform without frames).
        if (!frameMargins(m_window).isNull() || ++m_looks >= 40 || !m_window->isVisible())
            m_poll.stop();
    });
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
            // The frame arrives from the window manager a little later (on
            // a busy machine, seconds later): look until it is there.
            m_fitted = {-1, -1, -1, -1};
            m_looks = 0;
            QTimer::singleShot(0, this, &OnScreen::check);
            m_poll.start();
            break;
        case QEvent::WindowActivate:
        case QEvent::Move:
        case QEvent::Resize:
            if (m_window->isVisible())
                QTimer::singleShot(0, this, &OnScreen::check);
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void OnScreen::check()
{
    if (!m_window->isVisible())
        return;
    const QMargins frame = frameMargins(m_window);
    if (frame.left() < 0 || frame.top() < 0 || frame.right() < 0 || frame.bottom() < 0)
        return; // the frame of a size that is still changing
    if (frame == m_fitted)
        return; // fitted with this frame already; the user may move it since
    emit frameChanged();
    fit(frameMargins(m_window));
}

void OnScreen::fit(const QMargins &frame)
{
    m_fitted = frame;
    const QScreen *screen = m_window->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QSize room(available.width() - frame.left() - frame.right(), available.height() - frame.top() - frame.bottom());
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
    if (placed == at)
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
