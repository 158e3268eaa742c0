#pragma once

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

namespace corvane {

// Keeps a window's frame, title bar included, inside the available area of
// its screen. The window manager tells the frame only after the window is
// shown, so the window is fitted again whenever the frame it reports
// changes (a frame property of the window, a move, a resize, activation).
// A window manager may also drop a placement asked for before it framed
// the window: when the framed window is first exposed (mapped by the
// window manager), its placement is asked for once more. Later moves by
// the user are left alone. A window too large is made smaller: a resizable
// one to the room there is, a fixed-size one by the control that gives way
// (its text box), whose neighbours below and right move up and left with
// it. Where it fits, nothing changes.
class OnScreen : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    explicit OnScreen(QWidget *window);

    // The control of a fixed-size window that shrinks when it is too large.
    void setGivesWay(QWidget *control) { m_givesWay = control; }

    // The window's frame margins as the window system reports them.
    static QMargins frameMargins(const QWidget *window);

    // Fits the window now, with `frame` as its frame margins. `again`: asks
    // for the placement even where the window seems to be there already.
    void fit(const QMargins &frame, bool again = false);

signals:
    // The window system reported another frame; the window is fitted to it
    // right after (a window that lays itself out for its screen does so now).
    void frameChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The window system's own events: a property of the window changed
    // (on X11 the window manager sets the frame as _NET_FRAME_EXTENTS).
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    void checkSoon();
    void check(bool exposed = false);
    void shrinkFixed(int dx, int dy);
    // The largest window that fits the screen's available area with `frame`.
    QSize room(const QMargins &frame) const;
    bool tooLarge(const QMargins &frame) const;

    QWidget *m_window;
    QPointer<QWidget> m_givesWay;
    QPointer<QWindow> m_handle; // the native window watched
    QMargins m_fitted{-1, -1, -1, -1};
    bool m_exposed = false; // exposed since it was last shown
    bool m_checkPosted = false;
};

// Keeps `window` on its screen as OnScreen does; the keeper is its child.
OnScreen *keepOnScreen(QWidget *window);

} // namespace corvane
