#pragma once

#include "BookFinder.h"
#include "BookLinks.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QRectF>

class BookWorker;
class QPainter;

// The pages of a book, one below the other, drawn by the book's worker at
// the size they are shown and the screen's pixel ratio (sharp at 2x); a page
// too big to draw whole is drawn in the part in view. It keeps the page in
// view when the window or the zoom changes, shows a place on a page (a match
// of the find bar), and marks the matches on the pages. Its links
// (BookLinks) show a hand; a click follows one, and Tab / Shift+Tab move a
// focus frame over the links of the pages in view before leaving the view,
// Enter follows it.
class PdfPageView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    enum class ZoomMode { Custom, FitToWidth, FitInView };

    explicit PdfPageView(QWidget *parent = nullptr);

    // The book the pages come from, with its pages' sizes in points; none
    // (nullptr) shows no pages.
    void setBook(BookWorker *worker, const QList<QSizeF> &pageSizes);
    int pageCount() const { return int(m_pageSizes.size()); }
    // The pages' sizes once known (as many as given to setBook()); the page
    // read stays in view.
    void setPageSizes(const QList<QSizeF> &pageSizes);
    QSizeF pagePointSize(int page) const { return m_pageSizes.value(page); }
    const QList<QSizeF> &pageSizes() const { return m_pageSizes; }

    // 0-based.
    int currentPage() const { return m_current; }
    // Shows `page`; a `place` on it (in points) is brought into view.
    void goToPage(int page, const QRectF &place = {});
    // Shows `page` from `top` (in points from the page's top) on: a heading
    // at the top of the view.
    void goToPlace(int page, const QPointF &top);

    // Where the reader is: a page and how far down it (0 to 1).
    struct Place {
        int page = 0;
        qreal within = 0;
    };
    Place place() const { return m_place; }
    void showPlace(const Place &place) { restorePlace(place); }

    void setZoom(ZoomMode mode, qreal factor = 1.0);
    ZoomMode zoomMode() const { return m_zoomMode; }
    qreal zoomFactor() const { return m_zoomFactor; }
    // Pixels per point in use, whatever the zoom mode.
    qreal effectiveZoom() const;
    QMargins documentMargins() const { return {6, 6, 6, 6}; }
    int pageSpacing() const { return 3; }

    // Matches to mark, in points on their page; `current` is framed.
    using Mark = BookFinder::Match;
    void setMarks(const QList<Mark> &marks, int current);
    const QList<Mark> &marks() const { return m_marks; }
    int currentMark() const { return m_currentMark; }

    // Text selected with the mouse, over as many pages as the drag runs (or
    // a whole page with selectPage()); copy() puts it on the clipboard, once
    // it is read.
    QString selectedText() const;
    // Whether a selection asked of the worker is still to come.
    bool isSelecting() const { return m_selecting || m_selectionDue; }
    void selectPage();
    void copy();

    // Night mode: the pages shown inverted, light text on dark.
    void setNightMode(bool night);
    bool nightMode() const { return m_night; }

    // Where each page lies in the scrolled area.
    QList<QRect> pageGeometries() const { return m_layout; }
    // Page pictures drawn and kept.
    qint64 picturesBytes() const;

    // The links to show and follow; a book's are read as its pages show.
    void setLinks(BookLinks *links);
    // The links of the pages in view that are read so far, in reading order.
    QList<BookLinks::Link> linksInView() const;
    // The link with the keyboard's focus frame; invalid when none.
    BookLinks::Link focusedLink() const;
    // Where a link lies in the view (for tests and pictures); empty when out of view.
    QRect linkRect(const BookLinks::Link &link) const;

signals:
    void currentPageChanged(int page);
    // A page's picture came from the worker.
    void pictureCame();
    void zoomChanged();
    // Ctrl+wheel: a step in (true) or out.
    void zoomStep(bool in);
    // The pages were laid out anew (the view's size changed).
    void laidOut();
    // A click or Enter on a link.
    void linkActivated(const BookLinks::Link &link);
    // The link under the mouse or with the focus frame; an invalid one when
    // the mouse leaves it and no link has the focus.
    void linkPointed(const BookLinks::Link &link);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    qreal screenResolution() const;
    void layOut();
    void setCurrent(int page);
    // The place is taken at each scroll and put back after the layout changes.
    void rememberPlace();
    void restorePlace(const Place &place);
    int pageAtLine(int y) const;

    // A page's picture: the page drawn at `size` device pixels, whole or the
    // part `clip` of it.
    struct Picture {
        int page = -1;
        QSize size;
        QRect clip;
        QImage image;
    };
    void paintPage(QPainter &painter, int page, const QRect &geometry, const QRect &shown);
    void askPicture(int page, const QSize &size, const QRect &clip);
    QPointer<BookWorker> m_worker;
    quint64 m_book = 0;
    QList<QSizeF> m_pageSizes; // in points
    QList<QRect> m_layout;
    QList<Picture> m_pictures; // the last drawn last
    int m_drawing = 0; // pictures asked for and not yet come

    ZoomMode m_zoomMode = ZoomMode::FitToWidth;
    qreal m_zoomFactor = 1.0;
    int m_current = 0;
    Place m_place;
    bool m_restoring = false;

    bool m_night = false;
    // Where the mouse is on a page, in points; page -1 when on none.
    std::pair<int, QPointF> placeAt(const QPoint &viewportPoint) const;
    // The selection on one page, in points.
    struct Selected {
        int page = -1;
        QList<QPolygonF> bounds;
        QString text;
    };
    void select(const QList<Selected> &parts);
    void askSelection();
    int m_selectionPage = -1; // where the drag began
    QPointF m_selectionStart;
    int m_selectionEndPage = -1;
    QPointF m_selectionEnd;
    bool m_selecting = false; // a selection asked for, not yet come
    bool m_selectionDue = false; // the mouse moved on meanwhile
    bool m_copyDue = false;
    QList<Selected> m_selection; // in page order
    QList<Mark> m_marks;
    int m_currentMark = -1;

    // A link: its page and its place in the page's list.
    struct LinkAt {
        int page = -1;
        int index = -1;
        bool operator==(const LinkAt &other) const { return page == other.page && index == other.index; }
    };
    QList<int> pagesInView() const;
    QList<LinkAt> linkPlacesInView() const;
    LinkAt linkAt(const QPoint &viewportPoint) const;
    BookLinks::Link linkOf(const LinkAt &at) const;
    QRectF onScreen(int page, const QRectF &points) const; // in the scrolled area
    void focusLink(const LinkAt &at);
    void pointAt(const LinkAt &at);
    void readLinksInView();
    void paintLinkFocus(QPainter &painter) const;
    BookLinks *m_links = nullptr;
    LinkAt m_hovered;
    LinkAt m_focused;
    LinkAt m_pressed;
};
