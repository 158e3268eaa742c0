#include "ScreenFit.h"

#include "OnScreen.h"
#include "Twips.h"
#include "frmMain.h"

#include <QMenuBar>
#include <QToolBar>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>

using corvane::twipsToPixels;

namespace {

// A frame the window manager has not told yet: borders and a title bar.
constexpr QMargins assumedFrame{4, 30, 4, 4};
constexpr int navPitchMinimum = 18; // between the navigation links, closed up: a link and a pixel

// Shrinks `designed` in proportion to fit width x height, never enlarging it and never going below
// one pixel a side. A 200 x 100 picture at top 500 given 150 x 100 is scaled by 0.75 to 150 x 75;
// with alignBottom its top becomes 600 - 75 = 525, so its lower edge stays put.
QRect scaledInto(const QRect &designed, int width, int height, bool alignBottom)
{
    const double scale = std::min(1.0, std::min(double(width) / designed.width(), double(height) / designed.height()));
    const QSize size(std::max(1, int(std::lround(designed.width() * scale))),
                     std::max(1, int(std::lround(designed.height() * scale))));
    const int top = alignBottom ? designed.bottom() + 1 - size.height() : designed.top();
    return {QPoint(designed.left(), top), size};
}

} // namespace

ScreenFit::ScreenFit(frmMain &window)
    : m_window(window)
{
    frmMain &w = window;
    // A link as wide as its text, where the panel has room: the designed
    // widths were measured for another font.
    for (QWidget *link : {w.lblnav1, w.lblnav2, w.lblnav8, w.lblnav3, w.lblnav4, w.lblnav5, w.lblnav6, w.lblnav7})
        link->resize(std::max(link->width(), std::min(link->sizeHint().width(), w.Frame1->width() - link->x() - 2)), link->height());
    for (QWidget *control :
         std::initializer_list<QWidget *>{w.Toolbar1, w.Frame1, w.lblnav1, w.lblnav2, w.lblnav8, w.lblnav3, w.lblnav4,
                                          w.lblnav5, w.lblnav6, w.lblnav7, w.Image1, w.UrlBox, w.UrlGo, w.Frame3,
                                          w.SearchGo, w.Ad1, w.Ad2, w.Ad3})
        m_designed.insert(control, control->geometry());
    m_toolButtonStyle = w.Toolbar1->toolButtonStyle();
}

void ScreenFit::setOuterHeight(int twips)
{
    m_outerTwips = twips;
}

void ScreenFit::setPage(const QRect &twips)
{
    m_pageTwips = twips;
}

QMargins ScreenFit::frameMargins() const
{
    const QMargins frame = corvane::OnScreen::frameMargins(&m_window);
    if (!m_window.isVisible() || frame.isNull())
        return assumedFrame;
    return frame;
}

void ScreenFit::frameChanged()
{
    // apply() can move the window, and the move leads back here through frmMain::moveEvent(). By
    // then m_frame holds the new margins, so the comparison ends the round.
    if (frameMargins() != m_frame)
        apply();
}

void ScreenFit::apply()
{
    frmMain &w = m_window;
    m_frame = frameMargins();
    const QRect page = corvane::twipsRect(m_pageTwips.x(), m_pageTwips.y(), m_pageTwips.width(), m_pageTwips.height());
    const QSize designedSize(twipsToPixels(frmMain::designedWidth - frmMain::frameWidthAllowance),
                             twipsToPixels(m_outerTwips - frmMain::frameHeightAllowance)
                                 + w.menuBar()->sizeHint().height());
    const QScreen *screen = w.screen();
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(), designedSize);
    const int dx = std::clamp(designedSize.width() + m_frame.left() + m_frame.right() - available.width(), 0,
                              std::max(0, page.width() - minimumPage.width()));
    const int dy = std::clamp(designedSize.height() + m_frame.top() + m_frame.bottom() - available.height(), 0,
                              std::max(0, page.height() - minimumPage.height()));
    m_shortfall = QSize(dx, dy);

    w.setFixedSize(designedSize - m_shortfall);
    w.WebBrowser1->widget()->setGeometry(page.adjusted(0, 0, -dx, -dy));
    w.Toolbar1->setGeometry(designed(w.Toolbar1).adjusted(0, 0, -dx, 0));
    // Captions under the icons while every button fits with them; else icons
    // alone (each keeps its tooltip and accessible name).
    w.Toolbar1->setToolButtonStyle(m_toolButtonStyle);
    if (w.Toolbar1->sizeHint().width() > w.Toolbar1->width())
        w.Toolbar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    w.UrlBox->setGeometry(designed(w.UrlBox).adjusted(0, 0, -dx, 0));
    w.UrlGo->setGeometry(designed(w.UrlGo).translated(-dx, 0));
    for (QWidget *below : std::initializer_list<QWidget *>{w.Frame3, w.SearchGo})
        below->setGeometry(designed(below).translated(0, -dy));
    for (QWidget *banner : std::initializer_list<QWidget *>{w.Ad1, w.Ad2, w.Ad3}) {
        const QRect room = designed(banner).translated(0, -dy);
        banner->setGeometry(scaledInto(room, room.width() - dx, room.height(), true));
    }
    placeLeftColumn(page.bottom() - dy);

    // The frame stays on the screen, wherever the window was.
    if (screen && w.isVisible())
        corvane::OnScreen::placeFrame(&w, corvane::OnScreen::frameGeometry(&w).topLeft());
}

// The navigation panel and the store picture below it share the room left of
// the page; when it is short, the links close up, then the picture shrinks.
void ScreenFit::placeLeftColumn(int bottom)
{
    frmMain &w = m_window;
    const QRect panel = designed(w.Frame1);
    const QRect picture = designed(w.Image1);
    const int shortBy = std::max(0, picture.bottom() - bottom);
    // Listed from top to bottom as they stand on the panel, with lblnav8 third; the index below
    // decides each link's row.
    QWidget *const links[] = {w.lblnav1, w.lblnav2, w.lblnav8, w.lblnav3, w.lblnav4, w.lblnav5, w.lblnav6, w.lblnav7};
    const int designedPitch = designed(w.lblnav2).y() - designed(w.lblnav1).y();
    const int steps = int(std::size(links)) - 1;
    // The missing height is spread over the 7 gaps and rounded up. With a designed pitch of 30 and
    // 20 pixels missing, each gap loses 3 and the pitch is 27. With 70 missing it would be 20, so
    // it stops at 22; the links then yield 56 and the picture has to give up the other 14.
    const int pitch = std::max(navPitchMinimum, designedPitch - (shortBy + steps - 1) / steps);
    for (int i = 0; i <= steps; ++i) {
        const QRect link = designed(links[i]);
        links[i]->move(link.x(), designed(w.lblnav1).y() + i * pitch);
    }
    // The panel loses just what its links gave up, so the space under the last link stays as
    // designed.
    const int panelHeight = panel.height() - steps * (designedPitch - pitch);
    w.Frame1->setGeometry(QRect(panel.topLeft(), QSize(panel.width(), panelHeight)));

    // bottom() is the panel's last row, hence the - 1: a panel ending at row 209 and a picture
    // starting at 220 have a gap of 10.
    const int pictureTop = panel.top() + panelHeight + (picture.top() - panel.bottom() - 1); // the designed gap
    const QRect room(QPoint(picture.left(), pictureTop), QSize(picture.width(), std::max(1, bottom - pictureTop + 1)));
    // The picture's full designed size goes in, so it is scaled only if the room is too small, and
    // it keeps its top edge below the panel.
    w.Image1->setGeometry(scaledInto(QRect(room.topLeft(), picture.size()), room.width(), room.height(), false));
}
