#include "BookThumbnails.h"

#include "BookWorker.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPixmap>
#include <QTimer>

namespace {

constexpr int thumbnailWidth = 96; // logical pixels

} // namespace

// The pages as rows: a number, and a picture once drawn (a blank until then).
class ThumbnailModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    void reset(int pages, const QPixmap &blank)
    {
        beginResetModel();
        m_pages = pages;
        m_blank = blank;
        m_pictures.clear();
        endResetModel();
    }
    bool isDrawn(int page) const { return m_pictures.contains(page); }
    void setPicture(int page, const QPixmap &picture)
    {
        m_pictures.insert(page, picture);
        emit dataChanged(index(page), index(page), {Qt::DecorationRole});
    }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_pages; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_pages)
            return {};
        switch (role) {
        case Qt::DisplayRole:
            return QString::number(index.row() + 1);
        case Qt::DecorationRole: {
            const QPixmap picture = m_pictures.value(index.row());
            return picture.isNull() ? m_blank : picture;
        }
        case Qt::TextAlignmentRole:
            return int(Qt::AlignCenter);
        case Qt::AccessibleTextRole:
            return tr("Page %1").arg(index.row() + 1);
        default:
            return {};
        }
    }

private:
    int m_pages = 0;
    QPixmap m_blank;
    QHash<int, QPixmap> m_pictures;
};

BookThumbnails::BookThumbnails(QWidget *parent)
    : QListView(parent)
{
    setObjectName(QStringLiteral("PageThumbnails"));
    setAccessibleName(tr("Pages"));
    m_model = new ThumbnailModel(this);
    setModel(m_model);
    setViewMode(QListView::ListMode);
    setFlow(QListView::TopToBottom);
    setIconSize(QSize(thumbnailWidth, thumbnailWidth * 3 / 2));
    setUniformItemSizes(true);
    setSpacing(4);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Room for a picture and its number, no more: the pages keep the width.
    setMaximumWidth(thumbnailWidth + fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 48);
    m_drawDue = new QTimer(this);
    m_drawDue->setSingleShot(true);
    m_drawDue->setInterval(30);
    connect(m_drawDue, &QTimer::timeout, this, &BookThumbnails::drawVisible);
    connect(this, &QAbstractItemView::activated, this, [this](const QModelIndex &index) { emit pageChosen(index.row()); });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) { emit pageChosen(index.row()); });
}

int BookThumbnails::count() const
{
    return m_model->rowCount();
}

void BookThumbnails::setCurrentRow(int row)
{
    setCurrentIndex(m_model->index(row));
}

void BookThumbnails::showBook(BookWorker *worker, const QList<QSizeF> &pageSizes)
{
    m_drawn = 0;
    ++m_book;
    m_drawing = false;
    m_worker = worker;
    m_pageSizes = worker ? pageSizes : QList<QSizeF>{};
    QPixmap blank(iconSize());
    blank.fill(palette().base().color());
    m_model->reset(int(m_pageSizes.size()), blank);
    if (!m_pageSizes.isEmpty())
        m_drawDue->start();
}

void BookThumbnails::setPageSizes(const QList<QSizeF> &pageSizes)
{
    if (pageSizes.size() == m_pageSizes.size())
        m_pageSizes = pageSizes;
}

void BookThumbnails::setCurrentPage(int page)
{
    if (page < 0 || page >= count() || page == currentRow())
        return;
    const QSignalBlocker quiet(this);
    setCurrentRow(page);
    scrollTo(m_model->index(page));
}

void BookThumbnails::showEvent(QShowEvent *event)
{
    QListView::showEvent(event);
    m_drawDue->start();
}

void BookThumbnails::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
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
    const QModelIndex top = indexAt(QPoint(shown.center().x(), shown.top() + 1));
    for (int page = top.isValid() ? top.row() : 0; page < count(); ++page) {
        const QRect place = visualRect(m_model->index(page));
        if (place.top() > shown.bottom())
            break;
        if (m_model->isDrawn(page) || !place.intersects(shown))
            continue;
        QSizeF size = m_pageSizes.value(page);
        size.scale(iconSize(), Qt::KeepAspectRatio);
        m_drawing = true;
        m_worker->render(page, (size * ratio).toSize(), {}, [this, book = m_book, page, ratio](const QImage &image) {
            if (book != m_book)
                return;
            m_drawing = false;
            QImage picture = image;
            picture.setDevicePixelRatio(ratio);
            m_model->setPicture(page, picture.isNull() ? QPixmap() : QPixmap::fromImage(picture));
            ++m_drawn;
            drawVisible();
        });
        return;
    }
}
