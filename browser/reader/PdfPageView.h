#pragma once

#include "BookFinder.h"

#include <QList>
#include <QPdfView>
#include <QRectF>

// The pages of a book, one below the other, rendered at the screen's pixel
// ratio (sharp at 2x). On top of QPdfView it keeps the page in view when the
// window or the zoom changes, shows a place on a page (a match of the find
// bar), and marks the matches on the pages.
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

signals:
    // The pages were laid out anew (the view's size changed).
    void laidOut();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    qreal screenResolution() const;
    QSizeF pointSize(int page) const; // from the cache
    // Where the reader is: a page and how far down it (0 to 1), taken at
    // each scroll and put back after the layout changes.
    struct Place {
        int page = 0;
        qreal within = 0;
    };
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
};
