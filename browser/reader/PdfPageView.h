#pragma once

#include "BookFinder.h"
#include "BookLinks.h"

#include <QList>
#include <QPdfView>
#include <QRectF>

class QPainter;

// The pages of a book, one below the other, rendered at the screen's pixel
// ratio (sharp at 2x). On top of QPdfView it keeps the page in view when the
// window or the zoom changes, shows a place on a page (a match of the find
// bar), and marks the matches on the pages. Its links (BookLinks) show a
// hand; a click follows one, and Tab / Shift+Tab move a focus frame over the
// links of the pages in view before leaving the view, Enter follows it.
class PdfPageView : public QPdfView
{
    Q_OBJECT
public:
    explicit PdfPageView(QWidget *parent = nullptr);

    // 0-based, as QPdfPageNavigator counts.
    int currentPage() const;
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
    // Pixels per point in use, whatever the zoom mode.
    qreal effectiveZoom() const;

    // Matches to mark, in points on their page; `current` is framed.
    using Mark = BookFinder::Match;
    void setMarks(const QList<Mark> &marks, int current);
    const QList<Mark> &marks() const { return m_marks; }
    int currentMark() const { return m_currentMark; }

    // Text selected with the mouse (or a whole page with selectPage()), in
    // one page; copy() puts it on the clipboard.
    QString selectedText() const { return m_selectedText; }
    void selectPage();
    void copy() const;

    // Night mode: the pages shown inverted, light text on dark.
    void setNightMode(bool night);
    bool nightMode() const { return m_night; }

    // Where each page lies in the scrolled area, as QPdfView lays them out.
    QList<QRect> pageGeometries() const;
    // The pages' sizes are read once per book: to be called when another
    // book (or new content) is loaded.
    void forgetPageSizes() { m_pageSizes.clear(); }

    // The links to show and follow; a book's are read as its pages show.
    void setLinks(BookLinks *links);
    // The links of the pages in view that are read so far, in reading order.
    QList<BookLinks::Link> linksInView() const;
    // The link with the keyboard's focus frame; invalid when none.
    BookLinks::Link focusedLink() const;
    // Where a link lies in the view (for tests and pictures); empty when out of view.
    QRect linkRect(const BookLinks::Link &link) const;

signals:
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
    bool focusNextPrevChild(bool next) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    qreal screenResolution() const;
    QSizeF pointSize(int page) const; // from the cache
    // The place is taken at each scroll and put back after the layout changes.
    void rememberPlace();
    void restorePlace(const Place &place);

    Place m_place;
    bool m_restoring = false;

    bool m_night = false;
    mutable QList<QSizeF> m_pageSizes; // in points; the PDF library is not asked at each paint
    // Where the mouse is on a page, in points; page -1 when on none.
    std::pair<int, QPointF> placeAt(const QPoint &viewportPoint) const;
    void select(int page, const QList<QPolygonF> &bounds, const QString &text);
    int m_selectionPage = -1;
    QPointF m_selectionStart;
    QList<QPolygonF> m_selection; // in points
    QString m_selectedText;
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
