#pragma once

#include <QListView>
#include <QPointer>

class BookWorker;
class QTimer;
class ThumbnailModel;

// Small pictures of a book's pages, one below the other, beside the
// contents. Pictures are drawn by the book's worker only for the pages
// scrolled into view, so a long book costs nothing until its pages are
// looked at, and a book of 100,000 pages lists them at once. Enter or a
// click shows the page.
class BookThumbnails : public QListView
{
    Q_OBJECT
public:
    explicit BookThumbnails(QWidget *parent = nullptr);

    // Lists the pages of the book `worker` holds, of `pageSizes` in points
    // (none: no book).
    void showBook(BookWorker *worker, const QList<QSizeF> &pageSizes);
    // The pages' sizes once known.
    void setPageSizes(const QList<QSizeF> &pageSizes);
    // Marks `page` (0-based) as the one shown.
    void setCurrentPage(int page);
    int count() const;
    int currentRow() const { return currentIndex().row(); }
    void setCurrentRow(int row);
    // Pages whose pictures are drawn.
    int drawnCount() const { return m_drawn; }

signals:
    void pageChosen(int page); // 0-based

protected:
    void showEvent(QShowEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void drawVisible();

    ThumbnailModel *m_model = nullptr;
    QPointer<BookWorker> m_worker;
    QList<QSizeF> m_pageSizes;
    quint64 m_book = 0;
    bool m_drawing = false; // a picture asked for and not yet come
    QTimer *m_drawDue = nullptr;
    int m_drawn = 0;
};
