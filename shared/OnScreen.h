#pragma once

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

namespace corvane {

// Keeps a window's frame, title bar included, inside the available area of
// its screen. Where the window manager tells the frame it will give a window
// before the window is mapped (X11), the window is sized and placed for
// that frame before it is shown, so nothing moves or resizes it once it is
// on the screen: a request sent after mapping can cross the window manager's
// own placement and land elsewhere. Elsewhere, or if the frame changes later
// (a frame property of the window, a move, a resize, activation), it is
// fitted again once the window manager tells it. When the framed window is
// first exposed its placement is checked once; later moves by the user are
// left alone. A window too large is made smaller: a resizable one to the
// room there is, a fixed-size one by the control that gives way (its text
// box), whose neighbours below and right move up and left with it, or, where
// none gives way, with its controls in a scrolling area the size of the room.
// Where it fits, nothing changes.
class OnScreen : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    explicit OnScreen(QWidget *window);

    // The control of a fixed-size window that shrinks when it is too large.
    void setGivesWay(QWidget *control) { m_givesWay = control; }

    // The window's frame margins as the window system reports them, or as
    // the window manager announced them for a window not yet mapped.
    static QMargins frameMargins(const QWidget *window);
    // The window's frame: its top left and its size with the frame margins.
    static QRect frameGeometry(const QWidget *window);
    // Moves the window's frame to `topLeft`, kept inside the available area
    // of its screen (at its top left where the frame is larger still).
    static void placeFrame(QWidget *window, QPoint topLeft);

    // Fits the window now, with `frame` as its frame margins.
    void fit(const QMargins &frame);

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
    // Before mapping: the frame the window manager will give, where it says.
    void fitForAnnouncedFrame();
    void shrinkFixed(int dx, int dy);
    void scrollFixed(const QSize &room);
    // The largest window that fits the screen's available area with `frame`.
    QSize room(const QMargins &frame) const;
    bool tooLarge(const QMargins &frame) const;

    QWidget *m_window;
    QPointer<QWidget> m_givesWay;
    QPointer<QWindow> m_handle; // the native window watched
    QMargins m_fitted{-1, -1, -1, -1};
    QMargins m_announced; // the frame announced before mapping; null: none
    bool m_exposed = false; // exposed since it was last shown
    bool m_checkPosted = false;
};

// Keeps `window` on its screen as OnScreen does; the keeper is its child.
OnScreen *keepOnScreen(QWidget *window);

} // namespace corvane
