// The page view's links: a hand over them, a click or Enter to follow one,
// and a focus frame that Tab and Shift+Tab move over the links in view.

#include "PdfPageView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <numeric>

namespace {

// Compares where the links lead, not where they lie: a link broken over two lines has two areas
// with one target.
bool sameTarget(const BookLinks::Link &a, const BookLinks::Link &b)
{
    return a.page == b.page && a.place == b.place && a.address == b.address;
}

// The links of a page in reading order: by line, then from the left.
QList<int> readingOrder(const QList<BookLinks::Link> &links)
{
    // Indexes are sorted rather than the links, because a LinkAt refers to the place in the page's
    // unsorted list.
    QList<int> order(links.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&links](int a, int b) {
        const QRectF &first = links.at(a).area, &second = links.at(b).area;
        // Tops up to 2 points apart count as one line: areas at 100 and 101.5 are ordered by their
        // left edges, areas at 100 and 112 by height.
        if (std::abs(first.top() - second.top()) > 2)
            return first.top() < second.top();
        return first.left() < second.left();
    });
    return order;
}

} // namespace

void PdfPageView::setLinks(BookLinks *links)
{
    m_links = links;
    // Without tracking, mouse moves arrive only while a button is down, and the hand would not
    // show over a link.
    viewport()->setMouseTracking(true);
    connect(links, &BookLinks::pageRead, viewport(), qOverload<>(&QWidget::update));
}

QList<int> PdfPageView::pagesInView() const
{
    QList<int> shown;
    if (m_layout.isEmpty())
        return shown;
    const QRect area = viewport()->rect().translated(horizontalScrollBar()->value(), verticalScrollBar()->value());
    for (int page = pageAtLine(area.top()); page < m_layout.size() && m_layout.at(page).top() <= area.bottom(); ++page)
        if (m_layout.at(page).intersects(area))
            shown << page;
    return shown;
}

QList<PdfPageView::LinkAt> PdfPageView::linkPlacesInView() const
{
    QList<LinkAt> found;
    if (!m_links)
        return found;
    for (const int page : pagesInView()) {
        // Null until the page's links are read. Such a page is passed over and its links turn up
        // in a later call.
        const QList<BookLinks::Link> *links = m_links->links(page);
        if (!links)
            continue;
        // Only neighbours in this order are merged. With links 0, 1 and 2, where 0 and 1 share a
        // target, the stops are 0 and 2; the same target further down the page is a stop of its
        // own.
        const QList<int> order = readingOrder(*links);
        // A link over two lines is two areas but one stop for the keyboard.
        for (qsizetype i = 0; i < order.size(); ++i)
            if (i == 0 || !sameTarget(links->at(order[i - 1]), links->at(order[i])))
                found.append({page, order[i]});
    }
    return found;
}

QList<BookLinks::Link> PdfPageView::linksInView() const
{
    QList<BookLinks::Link> links;
    for (const LinkAt &at : linkPlacesInView())
        links << linkOf(at);
    return links;
}

BookLinks::Link PdfPageView::linkOf(const LinkAt &at) const
{
    if (!m_links || at.page < 0)
        return {};
    const QList<BookLinks::Link> *links = m_links->links(at.page);
    // A stale or default LinkAt gives an invalid link instead of reading past the list, so callers
    // can pass m_focused or m_hovered as they are.
    return links && at.index >= 0 && at.index < links->size() ? links->at(at.index) : BookLinks::Link{};
}

BookLinks::Link PdfPageView::focusedLink() const
{
    return linkOf(m_focused);
}

QRectF PdfPageView::onScreen(int page, const QRectF &points) const
{
    if (page < 0 || page >= m_layout.size())
        return {};
    const QRect geometry = m_layout.at(page);
    const qreal scale = geometry.width() / m_pageSizes.at(page).width();
    return QRectF(geometry.left() + points.left() * scale, geometry.top() + points.top() * scale,
                  points.width() * scale, points.height() * scale);
}

QRect PdfPageView::linkRect(const BookLinks::Link &link) const
{
    for (const LinkAt &at : linkPlacesInView()) {
        const BookLinks::Link each = linkOf(at);
        // The caller's link carries no index, so it is found again by its values. Only the first
        // area of a link over several lines is among the stops, and the result is cut to the
        // visible part.
        if (each.area == link.area && each.page == link.page && each.address == link.address)
            return onScreen(at.page, each.area)
                .toAlignedRect()
                .translated(-horizontalScrollBar()->value(), -verticalScrollBar()->value())
                .intersected(viewport()->rect());
    }
    return {};
}

PdfPageView::LinkAt PdfPageView::linkAt(const QPoint &viewportPoint) const
{
    const auto [page, point] = placeAt(viewportPoint);
    if (page < 0 || !m_links)
        return {};
    const QList<BookLinks::Link> *links = m_links->links(page);
    // The index is that of the page's own list, and where areas overlap the first one wins. A page
    // whose links are not read yet has none to hit.
    for (qsizetype i = 0; links && i < links->size(); ++i)
        if (links->at(i).area.contains(point))
            return {page, int(i)};
    return {};
}

void PdfPageView::pointAt(const LinkAt &at)
{
    // Called at each mouse move; only a change of link touches the cursor and sends the signal.
    if (at == m_hovered)
        return;
    m_hovered = at;
    if (at.page >= 0)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
    // The link under the mouse is named; off it, the one with the focus frame.
    emit linkPointed(at.page >= 0 ? linkOf(at) : linkOf(m_focused));
}

void PdfPageView::focusLink(const LinkAt &at)
{
    if (at == m_focused)
        return;
    // Set before scrolling, because scrollContentsBy() checks m_focused and would otherwise judge
    // the link that is being left.
    m_focused = at;
    if (at.page >= 0) {
        // The whole link in view.
        const QRect link = onScreen(at.page, linkOf(at).area).toAlignedRect();
        const int top = verticalScrollBar()->value();
        // A link already in view does not move the page. With the view from 1000 to 1600, a link
        // from 1700 to 1712 is centred by scrolling to 1706 - 300 = 1406.
        if (link.top() < top || link.bottom() > top + viewport()->height())
            verticalScrollBar()->setValue(link.center().y() - viewport()->height() / 2);
    }
    viewport()->update();
    // When the focus is dropped, the link under the mouse is named again; with none there the
    // signal carries an invalid link.
    emit linkPointed(linkOf(at.page >= 0 ? at : m_hovered));
}

void PdfPageView::readLinksInView()
{
    if (!m_links)
        return;
    for (const int page : pagesInView())
        m_links->links(page); // asks for the pages not read yet
}

void PdfPageView::paintLinkFocus(QPainter &painter) const
{
    // A valid link also proves that m_links is set and the page's list has been read, which the
    // dereference below relies on.
    const BookLinks::Link link = linkOf(m_focused);
    if (!link.isValid())
        return;
    QPen pen(palette().color(QPalette::Highlight), 2, Qt::DashLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The frame goes round each line of the link: the parts that follow it
    // with the same target.
    const QList<BookLinks::Link> &links = *m_links->links(m_focused.page);
    const QList<int> order = readingOrder(links);
    // Starting at the focused link is enough, as a keyboard stop is the first of its parts. The
    // frame ends at the first link with another target.
    for (qsizetype i = order.indexOf(m_focused.index); i >= 0 && i < order.size() && sameTarget(links.at(order[i]), link); ++i)
        painter.drawRect(onScreen(m_focused.page, links.at(order[i]).area).adjusted(-2, 1, 2, 0));
}

void PdfPageView::mouseReleaseEvent(QMouseEvent *event)
{
    const LinkAt pressed = std::exchange(m_pressed, {});
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mouseReleaseEvent(event);
    // A click, not a drag that selected text, on the link pressed.
    const auto [page, point] = placeAt(event->position().toPoint());
    const qreal scale = page >= 0 ? m_layout.at(page).width() / m_pageSizes.at(page).width() : 1;
    const bool dragged = page != m_selectionPage
                         || (point - m_selectionStart).manhattanLength() * scale >= QApplication::startDragDistance();
    if (pressed.page >= 0 && !dragged && linkAt(event->position().toPoint()) == pressed)
        emit linkActivated(linkOf(pressed));
}

void PdfPageView::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_focused.page >= 0
        && event->modifiers() == Qt::NoModifier) {
        emit linkActivated(linkOf(m_focused));
        return;
    }
    // Space and Shift+Space: a screen down and up, as in a web page.
    if (event->key() == Qt::Key_Space && (event->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier) {
        verticalScrollBar()->triggerAction(event->modifiers() & Qt::ShiftModifier ? QAbstractSlider::SliderPageStepSub
                                                                                  : QAbstractSlider::SliderPageStepAdd);
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

bool PdfPageView::focusNextPrevChild(bool next)
{
    // Tab goes over the links in view first, then on to the next control.
    const QList<LinkAt> links = linkPlacesInView();
    const qsizetype at = links.indexOf(m_focused);
    const qsizetype to = at < 0 ? (next ? 0 : links.size() - 1) : at + (next ? 1 : -1);
    if (hasFocus() && to >= 0 && to < links.size()) {
        focusLink(links.at(to));
        return true;
    }
    focusLink({});
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void PdfPageView::focusOutEvent(QFocusEvent *event)
{
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        focusLink({});
    QAbstractScrollArea::focusOutEvent(event);
}

bool PdfPageView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Leave)
        pointAt({});
    return QAbstractScrollArea::viewportEvent(event);
}
