#include "PdfPageView.h"

#include "BookWorker.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <memory>

namespace {

// A page bigger than this is drawn in the part in view (and a margin).
constexpr qint64 wholePageLimit = 24ll << 20; // device pixels
constexpr int clipMargin = 256; // device pixels around the part in view
// Pictures asked for at a time: a fast scroll asks only for what is in view
// once the worker is free.
constexpr int picturesInFlight = 2;
// The pictures kept for pages scrolled back to.
constexpr qint64 picturesBudget = 160ll << 20; // bytes

qint64 bytesOf(const QImage &image)
{
    return image.sizeInBytes();
}

} // namespace

PdfPageView::PdfPageView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
}

qreal PdfPageView::screenResolution() const
{
    // Logical pixels per point.
    return QGuiApplication::primaryScreen()->logicalDotsPerInch() / 72.0;
}

void PdfPageView::setBook(BookWorker *worker, const QList<QSizeF> &pageSizes)
{
    ++m_book;
    m_worker = worker;
    m_pageSizes = worker ? pageSizes : QList<QSizeF>{};
    m_pictures.clear();
    m_drawing = 0;
    m_marks.clear();
    m_currentMark = -1;
    m_selection.clear();
    m_selectionPage = m_selectionEndPage = -1;
    m_selecting = m_selectionDue = m_copyDue = false;
    m_hovered = m_focused = m_pressed = {};
    m_current = 0;
    m_place = {};
    layOut();
    m_restoring = true;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    m_restoring = false;
    viewport()->update();
}

void PdfPageView::setPageSizes(const QList<QSizeF> &pageSizes)
{
    if (pageSizes.size() != m_pageSizes.size())
        return;
    const Place place = m_place;
    m_pageSizes = pageSizes;
    layOut();
    restorePlace(place);
    viewport()->update();
    emit laidOut();
}

qint64 PdfPageView::picturesBytes() const
{
    qint64 bytes = 0;
    for (const Picture &picture : m_pictures)
        bytes += bytesOf(picture.image);
    return bytes;
}

void PdfPageView::layOut()
{
    m_layout.clear();
    m_layout.reserve(m_pageSizes.size());
    const qreal resolution = screenResolution();
    const QMargins margins = documentMargins();
    const QSize area = viewport()->size();
    int widest = 0;
    for (const QSizeF &points : std::as_const(m_pageSizes)) {
        QSize size;
        switch (m_zoomMode) {
        case ZoomMode::Custom:
            size = QSizeF(points * resolution * m_zoomFactor).toSize();
            break;
        case ZoomMode::FitToWidth:
            size = QSizeF(points * resolution).toSize();
            if (size.width() > 0)
                size *= qreal(area.width() - margins.left() - margins.right()) / qreal(size.width());
            break;
        case ZoomMode::FitInView:
            size = QSizeF(points * resolution).toSize();
            size = size.scaled(area + QSize(-margins.left() - margins.right(), -pageSpacing()), Qt::KeepAspectRatio);
            break;
        }
        size = size.expandedTo(QSize(1, 1));
        widest = std::max(widest, size.width());
        m_layout.append(QRect(QPoint(), size));
    }
    const int totalWidth = widest + margins.left() + margins.right();
    int top = margins.top();
    for (QRect &page : m_layout) {
        page.moveTopLeft(QPoint((std::max(totalWidth, area.width()) - page.width()) / 2, top));
        top += page.height() + pageSpacing();
    }
    const int totalHeight = m_layout.isEmpty() ? 0 : top - pageSpacing() + margins.bottom();
    horizontalScrollBar()->setRange(0, std::max(0, totalWidth - area.width()));
    horizontalScrollBar()->setPageStep(area.width());
    verticalScrollBar()->setRange(0, std::max(0, totalHeight - area.height()));
    // A screen at a time, a line of the screen before kept in view.
    verticalScrollBar()->setPageStep(std::max(1, area.height() - fontMetrics().height() * 2));
}

int PdfPageView::pageAtLine(int y) const
{
    // The last page whose top is above the line.
    const auto after = std::upper_bound(m_layout.cbegin(), m_layout.cend(), y,
                                        [](int line, const QRect &page) { return line < page.top(); });
    return std::max(0, int(after - m_layout.cbegin()) - 1);
}

void PdfPageView::setCurrent(int page)
{
    if (page == m_current)
        return;
    m_current = page;
    emit currentPageChanged(page);
}

qreal PdfPageView::effectiveZoom() const
{
    const int page = currentPage();
    if (page < 0 || page >= m_layout.size())
        return m_zoomFactor;
    const qreal points = m_pageSizes.at(page).width();
    return points > 0 ? m_layout.at(page).width() / (points * screenResolution()) : m_zoomFactor;
}

void PdfPageView::goToPage(int page, const QRectF &place)
{
    if (page < 0 || page >= m_layout.size())
        return;
    const QRect geometry = m_layout.at(page);
    int top = geometry.top();
    m_restoring = true;
    setCurrent(page);
    if (place.isValid()) {
        // The place a third of the way down, and across when zoomed in.
        const qreal scale = geometry.width() / m_pageSizes.at(page).width();
        top += int(place.top() * scale) - viewport()->height() / 3;
        top = std::max(top, geometry.top());
        const int left = geometry.left() + int(place.left() * scale);
        if (left < horizontalScrollBar()->value() || left > horizontalScrollBar()->value() + viewport()->width() * 2 / 3)
            horizontalScrollBar()->setValue(left - viewport()->width() / 4);
    }
    verticalScrollBar()->setValue(top);
    m_restoring = false;
    rememberPlace();
}

void PdfPageView::goToPlace(int page, const QPointF &top)
{
    if (page < 0 || page >= m_layout.size())
        return;
    const QRect geometry = m_layout.at(page);
    const qreal scale = geometry.width() / m_pageSizes.at(page).width();
    // A little of what is above the heading stays in view.
    const int above = fontMetrics().height();
    m_restoring = true;
    setCurrent(page);
    verticalScrollBar()->setValue(std::max(geometry.top(), geometry.top() + int(top.y() * scale) - above));
    m_restoring = false;
    rememberPlace();
}

void PdfPageView::setZoom(ZoomMode mode, qreal factor)
{
    const Place place = m_place;
    m_zoomMode = mode;
    if (mode == ZoomMode::Custom)
        m_zoomFactor = factor;
    layOut();
    restorePlace(place);
    viewport()->update();
    emit zoomChanged();
}

void PdfPageView::setMarks(const QList<Mark> &marks, int current)
{
    m_marks = marks;
    m_currentMark = current;
    viewport()->update();
}

void PdfPageView::rememberPlace()
{
    const int page = currentPage();
    if (page < 0 || page >= m_layout.size() || m_layout.at(page).height() <= 0)
        return;
    m_place = {page, qreal(verticalScrollBar()->value() - m_layout.at(page).top()) / m_layout.at(page).height()};
}

void PdfPageView::restorePlace(const Place &place)
{
    if (place.page >= 0 && place.page < m_layout.size()) {
        const QRect page = m_layout.at(place.page);
        m_restoring = true;
        setCurrent(place.page);
        verticalScrollBar()->setValue(page.top() + qRound(place.within * page.height()));
        m_restoring = false;
    }
    rememberPlace();
}

void PdfPageView::scrollContentsBy(int, int)
{
    viewport()->update();
    if (!m_restoring && !m_layout.isEmpty()) {
        // The page on a line 40 % down the view is the one read.
        setCurrent(pageAtLine(verticalScrollBar()->value() + viewport()->height() * 2 / 5));
        rememberPlace();
    }
    if (m_focused.page >= 0 && !pagesInView().contains(m_focused.page))
        focusLink({});
}

void PdfPageView::resizeEvent(QResizeEvent *event)
{
    // The page read stays in view, at the same part of it.
    const Place place = m_place;
    QAbstractScrollArea::resizeEvent(event);
    layOut();
    restorePlace(place);
    emit laidOut();
}

void PdfPageView::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        if (event->angleDelta().y() != 0)
            emit zoomStep(event->angleDelta().y() > 0);
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void PdfPageView::askPicture(int page, const QSize &size, const QRect &clip)
{
    if (!m_worker || m_drawing >= picturesInFlight)
        return;
    ++m_drawing;
    m_worker->render(page, size, clip, [this, book = m_book, page, size, clip](const QImage &image) {
        if (book != m_book)
            return;
        --m_drawing;
        // Kept even when empty (a page the worker would not draw), so it is
        // not asked for again.
        m_pictures.append({page, size, clip, image});
        qint64 bytes = picturesBytes();
        while (bytes > picturesBudget && m_pictures.size() > 1)
            bytes -= bytesOf(m_pictures.takeFirst().image);
        viewport()->update();
        emit pictureCame();
    });
}

void PdfPageView::paintPage(QPainter &painter, int page, const QRect &geometry, const QRect &shown)
{
    painter.fillRect(geometry, Qt::white);
    const qreal ratio = devicePixelRatioF();
    const QSize size = (QSizeF(geometry.size()) * ratio).toSize();
    QRect clip; // in device pixels of the page: none, the whole page
    QRect needed;
    if (qint64(size.width()) * size.height() > wholePageLimit) {
        const QRect part = shown.intersected(geometry).translated(-geometry.topLeft());
        needed = QRectF(QPointF(part.topLeft()) * ratio, QSizeF(part.size()) * ratio).toAlignedRect();
        clip = needed.adjusted(-clipMargin, -clipMargin, clipMargin, clipMargin).intersected(QRect(QPoint(), size));
    }
    const Picture *fit = nullptr;
    const Picture *stand = nullptr; // another size of the page, until the right one comes
    for (const Picture &picture : std::as_const(m_pictures)) {
        if (picture.page != page)
            continue;
        if (picture.size == size && (clip.isNull() ? picture.clip.isNull() : picture.clip.contains(needed)))
            fit = &picture;
        else if (picture.clip.isNull() && !picture.image.isNull())
            stand = &picture;
    }
    const Picture *drawn = fit ? fit : stand;
    if (drawn && !drawn->image.isNull()) {
        const qreal scale = qreal(geometry.width()) / drawn->size.width();
        const QRectF part = drawn->clip.isNull() ? QRectF(geometry)
                                                 : QRectF(geometry.left() + drawn->clip.left() * scale,
                                                          geometry.top() + drawn->clip.top() * scale,
                                                          drawn->clip.width() * scale, drawn->clip.height() * scale);
        painter.drawImage(part, drawn->image);
    }
    if (!fit)
        askPicture(page, size, clip);
}

std::pair<int, QPointF> PdfPageView::placeAt(const QPoint &viewportPoint) const
{
    const QPoint at = viewportPoint + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const int page = pageAtLine(at.y());
    if (page >= m_layout.size() || !m_layout.at(page).contains(at))
        return {-1, {}};
    const qreal scale = m_layout.at(page).width() / m_pageSizes.at(page).width();
    return {page, QPointF(at - m_layout.at(page).topLeft()) / scale};
}

namespace {

// Pages wholly inside a selection whose text is read: a drag over more
// selects up to there.
constexpr int selectedPagesRead = 50;

} // namespace

QString PdfPageView::selectedText() const
{
    QStringList texts;
    for (const Selected &part : m_selection)
        if (!part.text.isEmpty())
            texts << part.text;
    return texts.join(QLatin1Char('\n'));
}

void PdfPageView::select(const QList<Selected> &parts)
{
    m_selection = parts;
    viewport()->update();
}

void PdfPageView::askSelection()
{
    if (!m_worker || m_selectionPage < 0 || m_selectionEndPage < 0)
        return;
    if (m_selecting) {
        m_selectionDue = true;
        return;
    }
    m_selecting = true;
    // From the earlier place to the later: on the first page to its end, the
    // pages between whole, on the last from its top.
    int first = m_selectionPage, last = m_selectionEndPage;
    QPointF from = m_selectionStart, to = m_selectionEnd;
    if (last < first || (last == first && (to.y() < from.y() || (to.y() == from.y() && to.x() < from.x())))) {
        std::swap(first, last);
        std::swap(from, to);
    }
    last = std::min(last, first + selectedPagesRead + 1);
    struct Gathered {
        QList<Selected> parts;
        int awaited = 0;
    };
    auto gathered = std::make_shared<Gathered>();
    gathered->parts.resize(last - first + 1);
    gathered->awaited = int(gathered->parts.size());
    const auto arrived = [this, book = m_book, gathered, first](int page, const BookWorker::Text &text) {
        if (book != m_book)
            return;
        gathered->parts[page - first] = {page, text.bounds, text.text};
        if (--gathered->awaited > 0)
            return;
        m_selecting = false;
        select(gathered->parts);
        if (std::exchange(m_selectionDue, false))
            askSelection();
        else if (m_copyDue)
            copy();
    };
    for (int page = first; page <= last; ++page) {
        const QPointF start = page == first ? from : QPointF(-1, -1); // from the page's first letter
        const QPointF end = page == last ? to : QPointF(-1, -1); // to its last
        if (page != first && page != last)
            m_worker->pageText(page, [arrived, page](const BookWorker::Text &text) { arrived(page, text); });
        else
            m_worker->selection(page, start, end, [arrived, page](const BookWorker::Text &text) { arrived(page, text); });
    }
}

void PdfPageView::selectPage()
{
    const int page = currentPage();
    if (!m_worker || page < 0 || page >= pageCount())
        return;
    m_selecting = true;
    m_selectionDue = false;
    m_selectionPage = m_selectionEndPage = page;
    m_worker->pageText(page, [this, book = m_book, page](const BookWorker::Text &text) {
        if (book != m_book)
            return;
        m_selecting = false;
        select({{page, text.bounds, text.text}});
        if (m_copyDue)
            copy();
    });
}

void PdfPageView::copy()
{
    // Ctrl+C right after Ctrl+A copies the page once its text is read.
    if (m_selecting) {
        m_copyDue = true;
        return;
    }
    m_copyDue = false;
    const QString text = selectedText();
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void PdfPageView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    const auto [page, point] = placeAt(event->position().toPoint());
    m_pressed = linkAt(event->position().toPoint());
    m_selectionPage = m_selectionEndPage = page;
    m_selectionStart = m_selectionEnd = point;
    m_selectionDue = false;
    select({});
}

void PdfPageView::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() == Qt::NoButton)
        pointAt(linkAt(event->position().toPoint()));
    if (!(event->buttons() & Qt::LeftButton) || m_selectionPage < 0)
        return QAbstractScrollArea::mouseMoveEvent(event);
    const auto [page, point] = placeAt(event->position().toPoint());
    if (page < 0)
        return; // between pages: the selection stays as it was
    m_selectionEndPage = page;
    m_selectionEnd = point;
    askSelection();
}

void PdfPageView::setNightMode(bool night)
{
    m_night = night;
    viewport()->update();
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

void PdfPageView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().brush(QPalette::Dark));
    const QRect shown = viewport()->rect().translated(horizontalScrollBar()->value(), verticalScrollBar()->value());
    painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    const QList<int> inView = pagesInView();
    for (const int page : inView)
        paintPage(painter, page, m_layout.at(page), shown);
    readLinksInView();
    if (m_night) {
        // White minus the page: black paper, light text.
        painter.setCompositionMode(QPainter::CompositionMode_Difference);
        for (const int page : inView)
            painter.fillRect(m_layout.at(page), Qt::white);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Selected &part : std::as_const(m_selection)) {
        if (part.page < 0 || part.page >= m_layout.size() || !m_layout.at(part.page).intersects(shown))
            continue;
        const QRect page = m_layout.at(part.page);
        const qreal scale = page.width() / m_pageSizes.at(part.page).width();
        painter.save();
        painter.translate(page.topLeft());
        painter.scale(scale, scale);
        for (const QPolygonF &bounds : part.bounds) {
            QPainterPath path;
            path.addPolygon(bounds);
            painter.fillPath(path, QColor(40, 110, 220, 90));
        }
        painter.restore();
    }
    for (int i = 0; i < m_marks.size(); ++i) {
        const Mark &mark = m_marks.at(i);
        if (mark.page < 0 || mark.page >= m_layout.size())
            continue;
        const QRect page = m_layout.at(mark.page);
        if (!page.intersects(shown))
            continue;
        const qreal scale = page.width() / m_pageSizes.at(mark.page).width();
        for (const QRectF &rectangle : joinedByLine(mark.rectangles)) {
            const QRectF box(page.left() + rectangle.left() * scale, page.top() + rectangle.top() * scale,
                             rectangle.width() * scale, rectangle.height() * scale);
            painter.fillRect(box, QColor(255, 200, 0, i == m_currentMark ? 120 : 70));
            if (i == m_currentMark)
                painter.setPen(QPen(QColor(200, 90, 0), 1.5));
            else
                painter.setPen(Qt::NoPen);
            painter.drawRect(box.adjusted(-1, -1, 1, 1));
        }
    }
    paintLinkFocus(painter);
}
