#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

namespace corvane {

// Keeps a window's frame, title bar included, inside the available area of
// its screen. The window manager tells the frame only after the window is
// shown, so the window is fitted again whenever the frame it reports
// changes (after showing, on activation, on a move). A window too large is
// made smaller: a resizable one to the room there is, a fixed-size one by
// the control that gives way (its text box), whose neighbours below and
// right move up and left with it. Where it fits, nothing changes.
class OnScreen : public QObject
{
    Q_OBJECT
public:
    explicit OnScreen(QWidget *window);

    // The control of a fixed-size window that shrinks when it is too large.
    void setGivesWay(QWidget *control) { m_givesWay = control; }

    // The window's frame margins as the window system reports them.
    static QMargins frameMargins(const QWidget *window);

    // Fits the window now, with `frame` as its frame margins.
    void fit(const QMargins &frame);

signals:
    // The window system reported another frame; the window is fitted to it
    // right after (a window that lays itself out for its screen does so now).
    void frameChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void check();
    void shrinkFixed(int dx, int dy);

    QWidget *m_window;
    QPointer<QWidget> m_givesWay;
    QMargins m_fitted{-1, -1, -1, -1};
    QTimer m_poll;
    int m_looks = 0;
};

// Keeps `window` on its screen as OnScreen does; the keeper is its child.
OnScreen *keepOnScreen(QWidget *window);

} // namespace corvane
