#include "BookThumbnails.h"

#include "BookWorker.h"

#include <QTimer>

namespace {

constexpr int thumbnailWidth = 96; // logical pixels
constexpr int drawnRole = Qt::UserRole + 1;

} // namespace

BookThumbnails::BookThumbnails(QWidget *parent)
    : QListWidget(parent)
{
    setObjectName(QStringLiteral("PageThumbnails"));
    setAccessibleName(tr("Pages"));
    setViewMode(QListView::ListMode);
    setFlow(QListView::TopToBottom);
    setIconSize(QSize(thumbnailWidth, thumbnailWidth * 3 / 2));
    setUniformItemSizes(true);
    setSpacing(4);
    // Room for a picture and its number, no more: the pages keep the width.
    setMaximumWidth(thumbnailWidth + fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 48);
    m_drawDue = new QTimer(this);
    m_drawDue->setSingleShot(true);
    m_drawDue->setInterval(30);
    connect(m_drawDue, &QTimer::timeout, this, &BookThumbnails::drawVisible);
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) { emit pageChosen(row(item)); });
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { emit pageChosen(row(item)); });
}

void BookThumbnails::showBook(BookWorker *worker, const QList<QSizeF> &pageSizes)
{
    clear();
    m_drawn = 0;
    ++m_book;
    m_drawing = false;
    m_worker = worker;
    m_pageSizes = worker ? pageSizes : QList<QSizeF>{};
    if (m_pageSizes.isEmpty())
        return;
    QPixmap blank(iconSize());
    blank.fill(palette().base().color());
    for (int page = 0; page < m_pageSizes.size(); ++page) {
        auto *item = new QListWidgetItem(QIcon(blank), QString::number(page + 1), this);
        item->setTextAlignment(Qt::AlignCenter);
    }
    m_drawDue->start();
}

void BookThumbnails::setCurrentPage(int page)
{
    if (page < 0 || page >= count() || page == currentRow())
        return;
    const QSignalBlocker quiet(this);
    setCurrentRow(page);
    scrollToItem(item(page));
}

void BookThumbnails::showEvent(QShowEvent *event)
{
    QListWidget::showEvent(event);
    m_drawDue->start();
}

void BookThumbnails::scrollContentsBy(int dx, int dy)
{
    QListWidget::scrollContentsBy(dx, dy);
    m_drawDue->start();
}

void BookThumbnails::drawVisible()
{
    // One picture at a time, the next once it has come: the worker is
    // never asked for pages scrolled past meanwhile.
    if (!m_worker || m_drawing || !isVisible() || count() == 0)
        return;
    const QRect shown = viewport()->rect();
    const qreal ratio = devicePixelRatioF();
    const QModelIndex top = indexAt(shown.topLeft() + QPoint(1, 1));
    for (int page = top.isValid() ? top.row() : 0; page < count(); ++page) {
        QListWidgetItem *entry = item(page);
        const QRect place = visualItemRect(entry);
        if (place.top() > shown.bottom())
            break;
        if (entry->data(drawnRole).toBool() || !place.intersects(shown))
            continue;
        QSizeF size = m_pageSizes.value(page);
        size.scale(iconSize(), Qt::KeepAspectRatio);
        m_drawing = true;
        m_worker->render(page, (size * ratio).toSize(), {}, [this, book = m_book, page, ratio](const QImage &image) {
            if (book != m_book)
                return;
            m_drawing = false;
            QListWidgetItem *drawnEntry = item(page);
            if (!drawnEntry)
                return;
            QImage picture = image;
            picture.setDevicePixelRatio(ratio);
            if (!picture.isNull())
                drawnEntry->setIcon(QIcon(QPixmap::fromImage(picture)));
            drawnEntry->setData(drawnRole, true);
            ++m_drawn;
            drawVisible();
        });
        return;
    }
}
