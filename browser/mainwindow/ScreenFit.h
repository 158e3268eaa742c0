#pragma once

#include <QHash>
#include <QMargins>
#include <QRect>

class frmMain;
class QWidget;

// Lays the main window out as designed for its mode (compact or not, with or
// without the address row), and fits it into a screen too small for that
// design: the page gives up width and height, the rows beside and below it
// move with it, the navigation panel closes up, and the pictures shrink in
// proportion. Every control stays on the screen; where the design fits,
// nothing changes.
class ScreenFit
{
public:
    // Call once the window's controls are placed as designed.
    explicit ScreenFit(frmMain &window);

    // The designed outer height of the mode, in twips.
    void setOuterHeight(int twips);
    // The page's designed place in the mode, in twips.
    void setPage(const QRect &twips);

    // Lays the window out for the screen it is on; keeps its frame inside
    // the screen's available area.
    void apply();
    // Again, if the window's frame has changed since the last layout (the
    // window manager tells its size only once the window is shown).
    void frameChanged();

    // What the last layout gave up in width and height, in pixels.
    QSize shortfall() const { return m_shortfall; }

    // The smallest page the window shrinks to.
    static constexpr QSize minimumPage{240, 120};

private:
    QMargins frameMargins() const;
    QRect designed(QWidget *widget) const { return m_designed.value(widget); }
    void placeLeftColumn(int bottom);

    frmMain &m_window;
    QHash<QWidget *, QRect> m_designed;
    int m_outerTwips = 0;
    QRect m_pageTwips;
    QMargins m_frame;
    QSize m_shortfall;
    Qt::ToolButtonStyle m_toolButtonStyle;
};
