/*
 * Extends QPdfView with a remembered reading place, text selection, match marks and night mode,
 * the last three painted over the rendered pages. pageGeometries() rebuilds the page rectangles in
 * the scrolled area, and jumps, mouse positions and painting all convert between these pixels and
 * PDF points with the page's width ratio. The place is retaken at each scroll unless m_restoring
 * is set, and put back after a resize or a zoom change. The page sizes behind all this are cached,
 * so forgetPageSizes() has to be called when another book is loaded.
 */
#include "PdfPageView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPdfSelection>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>

PdfPageView::PdfPageView(QWidget *parent)
    : QPdfView(parent)
{
    setPageMode(PageMode::MultiPage);
    setZoomMode(ZoomMode::FitToWidth);
    // Focus by click as well as by Tab: the keys for the links work only while the view has the
    // focus.
    setFocusPolicy(Qt::StrongFocus);
}

int PdfPageView::currentPage() const
{
    return pageNavigator()->currentPage();
}

qreal PdfPageView::screenResolution() const
{
    // As QPdfView measures pages: logical pixels per point.
    return QGuiApplication::primaryScreen()->logicalDotsPerInch() / 72.0;
}

// These rectangles have to agree with QPdfView's own layout, rounding included, or marks,
// selections and links drift away from the text. The list is empty until the document is ready, so
// callers check the page against its size.
QList<QRect> PdfPageView::pageGeometries() const
{
    QList<QRect> pages;
    const QPdfDocument *book = document();
    if (!book || book->status() != QPdfDocument::Status::Ready)
        return pages;
    const qreal resolution = screenResolution();
    const QMargins margins = documentMargins();
    const QSize area = viewport()->size();
    // Only the number of pages is compared. A different book with the same number would keep the
    // old sizes, hence forgetPageSizes().
    if (m_pageSizes.size() != book->pageCount()) {
        m_pageSizes.clear();
        for (int page = 0; page < book->pageCount(); ++page)
            m_pageSizes.append(book->pagePointSize(page));
    }
    int widest = 0;
    for (int page = 0; page < book->pageCount(); ++page) {
        const QSizeF points = m_pageSizes.at(page);
        QSize size;
        switch (zoomMode()) {
        case ZoomMode::Custom:
            size = QSizeF(points * resolution * zoomFactor()).toSize();
            break;
        case ZoomMode::FitToWidth:
            size = QSizeF(points * resolution).toSize();
            // Rounded to pixels first, then scaled to the free width. A page of 612 x 792 points
            // at 96 dpi is 816 x 1056 pixels; in a view 1000 wide with margins of 6 it grows by
            // 988 / 816 to 988 x 1279.
            if (size.width() > 0)
                size *= qreal(area.width() - margins.left() - margins.right()) / qreal(size.width());
            break;
        case ZoomMode::FitInView:
            size = QSizeF(points * resolution).toSize();
            size = size.scaled(area + QSize(-margins.left() - margins.right(), -pageSpacing()), Qt::KeepAspectRatio);
            break;
        }
        widest = std::max(widest, size.width());
        pages.append(QRect(QPoint(), size));
    }
    const int totalWidth = widest + margins.left() + margins.right();
    int top = margins.top();
    for (QRect &page : pages) {
        // Each page is centred in the wider of the view and the widest page with its margins. In a
        // view 1000 wide, a page of 600 starts at 200 and one of 400 at 300.
        page.moveTopLeft(QPoint((std::max(totalWidth, area.width()) - page.width()) / 2, top));
        top += page.height() + pageSpacing();
    }
    return pages;
}

QSizeF PdfPageView::pointSize(int page) const
{
    // pageGeometries() fills the cache as a side effect. A document must be set; a page outside
    // the cache gives an invalid size, so callers check the page first.
    if (m_pageSizes.size() != document()->pageCount())
        pageGeometries(); // reads them
    return m_pageSizes.value(page);
}

qreal PdfPageView::effectiveZoom() const
{
    const QList<QRect> pages = pageGeometries();
    const int page = currentPage();
    if (page < 0 || page >= pages.size())
        return zoomFactor();
    const qreal points = pointSize(page).width();
    // Worked back from the laid out width, since zoomFactor() does not tell the scale in the
    // fitting modes: 988 pixels for 612 points at 96 dpi is 988 / 816, about 1.21.
    return points > 0 ? pages.at(page).width() / (points * screenResolution()) : zoomFactor();
}

void PdfPageView::goToPage(int page, const QRectF &place)
{
    const QPdfDocument *book = document();
    if (!book || page < 0 || page >= book->pageCount())
        return;
    // The jump makes `page` the navigator's current page; the scroll bars then set the exact
    // position, which the jump alone does not give.
    pageNavigator()->jump(page, place.topLeft(), zoomFactor());
    const QList<QRect> pages = pageGeometries();
    if (page >= pages.size())
        return;
    const QRect geometry = pages.at(page);
    int top = geometry.top();
    if (place.isValid()) {
        // The place a third of the way down, and across when zoomed in.
        const qreal scale = geometry.width() / pointSize(page).width();
        top += int(place.top() * scale) - viewport()->height() / 3;
        // Never above the page's own top. With the page at 2000, a scale of 1.2 and a view 900
        // high, a place at 300 points scrolls to 2000 + 360 - 300 = 2060, while one at 50 points
        // would give 1760 and is held at 2000.
        top = std::max(top, geometry.top());
        const int left = geometry.left() + int(place.left() * scale);
        // Sideways the view moves only if the place starts left of it or in its last third; it
        // then starts a quarter of the way in.
        if (left < horizontalScrollBar()->value() || left > horizontalScrollBar()->value() + viewport()->width() * 2 / 3)
            horizontalScrollBar()->setValue(left - viewport()->width() / 4);
    }
    verticalScrollBar()->setValue(top);
    // Setting a scroll bar to the value it already has scrolls nothing, so the place is also taken
    // here.
    rememberPlace();
}

void PdfPageView::goToPlace(int page, const QPointF &top)
{
    const QPdfDocument *book = document();
    if (!book || page < 0 || page >= book->pageCount())
        return;
    pageNavigator()->jump(page, top, zoomFactor());
    const QList<QRect> pages = pageGeometries();
    if (page >= pages.size())
        return;
    const QRect geometry = pages.at(page);
    const qreal scale = geometry.width() / pointSize(page).width();
    // A little of what is above the heading stays in view.
    const int above = fontMetrics().height();
    // With the page at 3000, a scale of 1.5 and a text line of 16, a heading at 100 points scrolls
    // to 3134. One at 5 points would give 2991 and is held at 3000, so the page before does not
    // show.
    verticalScrollBar()->setValue(std::max(geometry.top(), geometry.top() + int(top.y() * scale) - above));
    rememberPlace();
}

void PdfPageView::setZoom(ZoomMode mode, qreal factor)
{
    // Copied before the mode changes, as the new layout scrolls the view. m_restoring keeps those
    // scrolls from being remembered, and restorePlace() clears it again.
    const Place place = m_place;
    m_restoring = true;
    setZoomMode(mode);
    if (mode == ZoomMode::Custom)
        setZoomFactor(factor);
    restorePlace(place);
}

void PdfPageView::setMarks(const QList<Mark> &marks, int current)
{
    m_marks = marks;
    m_currentMark = current;
    viewport()->update();
}

void PdfPageView::rememberPlace()
{
    const QList<QRect> pages = pageGeometries();
    const int page = currentPage();
    if (page < 0 || page >= pages.size() || pages.at(page).height() <= 0)
        return;
    // Stored as a share of the page's height so that it survives a change of size: scrolled to
    // 2250 on a page at 2000 that is 1000 high gives 0.25. The share is not clamped, and is
    // negative when the view starts above the current page. Without a layout the method returns
    // earlier and the old place stays.
    m_place = {page, qreal(verticalScrollBar()->value() - pages.at(page).top()) / pages.at(page).height()};
}

void PdfPageView::restorePlace(const Place &place)
{
    const QList<QRect> pages = pageGeometries();
    if (place.page < pages.size()) {
        const QRect page = pages.at(place.page);
        m_restoring = true;
        if (currentPage() != place.page)
            pageNavigator()->jump(place.page, {}, zoomFactor());
        // The reverse of rememberPlace(): 0.25 on a page now at 2400 and 1200 high scrolls to
        // 2700.
        verticalScrollBar()->setValue(page.top() + qRound(place.within * page.height()));
    }
    // Cleared even if the page does not exist in this book, or later scrolls would no longer be
    // remembered.
    m_restoring = false;
    rememberPlace();
}

void PdfPageView::scrollContentsBy(int dx, int dy)
{
    QPdfView::scrollContentsBy(dx, dy);
    if (!m_restoring)
        rememberPlace();
    // A focused link whose page has left the view gives up the focus, so Enter cannot follow a
    // link that is out of sight.
    if (m_focused.page >= 0 && !pagesInView().contains(m_focused.page))
        focusLink({});
}

void PdfPageView::resizeEvent(QResizeEvent *event)
{
    // The page read stays in view, at the same part of it, whatever the
    // layout did to the scroll position meanwhile.
    const Place place = m_place;
    m_restoring = true;
    QPdfView::resizeEvent(event);
    restorePlace(place);
    // Sent last, when both the layout and the scroll position are final.
    emit laidOut();
}

namespace {

// A match comes as one rectangle per letter: those on one line are joined,
// so the mark is one box around the word rather than a box per letter.
QList<QRectF> joinedByLine(const QList<QRectF> &letters)
{
    QList<QRectF> lines;
    for (const QRectF &letter : letters) {
        if (!lines.isEmpty()) {
            QRectF &last = lines.last();
            const qreal shared = std::min(last.bottom(), letter.bottom()) - std::max(last.top(), letter.top());
            // Boxes belong to one line if they overlap by more than half the lower one's height,
            // which lets a small comma join tall letters. Boxes from 100 to 112 and 102 to 114
            // share 10 and are joined; one from 116 to 128 starts a new line. Only the last box is
            // compared, so the letters have to come line by line.
            if (shared > 0.5 * std::min(last.height(), letter.height())) {
                last = last.united(letter);
                continue;
            }
        }
        lines << letter;
    }
    return lines;
}

} // namespace

std::pair<int, QPointF> PdfPageView::placeAt(const QPoint &viewportPoint) const
{
    // From the view to the scrolled area, then to points on the page. Scrolled down by 2000, the
    // mouse at (250, 50) is at (250, 2050); on a page at (100, 1900) with a scale of 1.5 that is
    // the point (100, 100). Gaps and margins give page -1.
    const QPoint at = viewportPoint + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QList<QRect> pages = pageGeometries();
    for (int page = 0; page < pages.size(); ++page) {
        if (!pages.at(page).contains(at))
            continue;
        const qreal scale = pages.at(page).width() / pointSize(page).width();
        return {page, QPointF(at - pages.at(page).topLeft()) / scale};
    }
    return {-1, {}};
}

void PdfPageView::select(int page, const QList<QPolygonF> &bounds, const QString &text)
{
    m_selectionPage = page;
    m_selection = bounds;
    m_selectedText = text;
    viewport()->update();
}

void PdfPageView::selectPage()
{
    const int page = currentPage();
    if (!document() || page < 0 || page >= document()->pageCount())
        return;
    const QPdfSelection all = document()->getAllText(page);
    select(page, all.bounds(), all.text());
}

void PdfPageView::copy() const
{
    // With nothing selected the clipboard keeps what it has.
    if (!m_selectedText.isEmpty())
        QGuiApplication::clipboard()->setText(m_selectedText);
}

void PdfPageView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QPdfView::mousePressEvent(event);
    const auto [page, point] = placeAt(event->position().toPoint());
    // Kept until the release, which follows the link only if it ends on the same one. The press
    // also drops the old selection and sets the point a drag selects from.
    m_pressed = linkAt(event->position().toPoint());
    m_selectionStart = point;
    select(page, {}, {});
    m_selectionPage = page;
}

void PdfPageView::mouseMoveEvent(QMouseEvent *event)
{
    // Links are looked up only with no button down, so the cursor does not change while text is
    // being selected.
    if (event->buttons() == Qt::NoButton)
        pointAt(linkAt(event->position().toPoint()));
    if (!(event->buttons() & Qt::LeftButton) || m_selectionPage < 0)
        return QPdfView::mouseMoveEvent(event);
    const auto [page, point] = placeAt(event->position().toPoint());
    // A selection stays within the page it began on; outside that page it keeps its last state.
    if (page != m_selectionPage)
        return;
    const QPdfSelection chosen = document()->getSelection(page, m_selectionStart, point);
    select(page, chosen.bounds(), chosen.text());
}

void PdfPageView::setNightMode(bool night)
{
    m_night = night;
    viewport()->update();
}

void PdfPageView::paintEvent(QPaintEvent *event)
{
    QPdfView::paintEvent(event);
    // Asked at each paint, since scrolling brings new pages into view. When a page's links have
    // been read, setLinks() has the view painted again.
    readLinksInView();
    if (m_marks.isEmpty() && !m_night && m_selection.isEmpty() && m_focused.page < 0)
        return;
    const QList<QRect> pages = pageGeometries();
    const QRect shown = viewport()->rect().translated(horizontalScrollBar()->value(), verticalScrollBar()->value());
    QPainter painter(viewport());
    // From here on the painter works in the coordinates of the scrolled area, as pageGeometries()
    // gives them.
    painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    if (m_night) {
        // White minus the page: black paper, light text.
        painter.setCompositionMode(QPainter::CompositionMode_Difference);
        for (const QRect &page : pages)
            if (page.intersects(shown))
                painter.fillRect(page, Qt::white);
        // Back to normal blending before the overlays, which are painted after the inversion so
        // that they keep their own colours at night.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_selectionPage >= 0 && m_selectionPage < pages.size() && !m_selection.isEmpty()) {
        const QRect page = pages.at(m_selectionPage);
        const qreal scale = page.width() / pointSize(m_selectionPage).width();
        painter.save();
        painter.translate(page.topLeft());
        // The selection is in points, so the painter is scaled instead of each polygon. save() and
        // restore() keep this from the marks, which are converted one by one.
        painter.scale(scale, scale);
        for (const QPolygonF &bounds : std::as_const(m_selection)) {
            QPainterPath path;
            path.addPolygon(bounds);
            painter.fillPath(path, QColor(40, 110, 220, 90));
        }
        painter.restore();
    }
    for (int i = 0; i < m_marks.size(); ++i) {
        const Mark &mark = m_marks.at(i);
        if (mark.page < 0 || mark.page >= pages.size())
            continue;
        const QRect page = pages.at(mark.page);
        if (!page.intersects(shown))
            continue;
        const qreal scale = page.width() / pointSize(mark.page).width();
        for (const QRectF &rectangle : joinedByLine(mark.rectangles)) {
            const QRectF box(page.left() + rectangle.left() * scale, page.top() + rectangle.top() * scale,
                             rectangle.width() * scale, rectangle.height() * scale);
            painter.fillRect(box, QColor(255, 200, 0, i == m_currentMark ? 120 : 70));
            if (i == m_currentMark)
                painter.setPen(QPen(QColor(200, 90, 0), 1.5));
            else
                painter.setPen(Qt::NoPen);
            // One pixel outside the filled box, so the frame does not cover the letters. With no
            // pen and no brush this draws nothing for the other marks.
            painter.drawRect(box.adjusted(-1, -1, 1, 1));
        }
    }
    paintLinkFocus(painter);
}
