/*
 * Lists a book's pages with blank pictures first, then renders the real ones for rows in view. A
 * new book, a scroll and a show event all restart one short timer, and drawVisible() does the
 * drawing when it runs out. Row numbers are page numbers throughout. The document is only borrowed
 * and must stay alive until showBook() is given another or null.
 */
#include "BookThumbnails.h"

#include <QPdfDocument>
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
    // Lets the list measure one item instead of every page of a long book.
    setUniformItemSizes(true);
    setSpacing(4);
    // Room for a picture and its number, no more: the pages keep the width.
    setMaximumWidth(thumbnailWidth + fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 48);
    m_drawDue = new QTimer(this);
    m_drawDue->setSingleShot(true);
    // Each restart begins the 30 ms again, so a quick scroll draws only where it comes to rest.
    m_drawDue->setInterval(30);
    connect(m_drawDue, &QTimer::timeout, this, &BookThumbnails::drawVisible);
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) { emit pageChosen(row(item)); });
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { emit pageChosen(row(item)); });
}

void BookThumbnails::showBook(QPdfDocument *book)
{
    clear();
    m_drawn = 0;
    m_book = book;
    if (!book || book->status() != QPdfDocument::Status::Ready)
        return;
    // The blank has the full icon size, so rows have their height before anything is drawn.
    QPixmap blank(iconSize());
    blank.fill(palette().base().color());
    for (int page = 0; page < book->pageCount(); ++page) {
        auto *item = new QListWidgetItem(QIcon(blank), QString::number(page + 1), this);
        item->setTextAlignment(Qt::AlignCenter);
    }
    m_drawDue->start();
}

void BookThumbnails::setCurrentPage(int page)
{
    if (page < 0 || page >= count() || page == currentRow())
        return;
    // The change comes from outside, so the list's own signals stay quiet.
    const QSignalBlocker quiet(this);
    setCurrentRow(page);
    scrollToItem(item(page));
}

void BookThumbnails::showEvent(QShowEvent *event)
{
    QListWidget::showEvent(event);
    // drawVisible() does nothing while the list is hidden, so drawing is asked for again here.
    m_drawDue->start();
}

void BookThumbnails::scrollContentsBy(int dx, int dy)
{
    QListWidget::scrollContentsBy(dx, dy);
    m_drawDue->start();
}

void BookThumbnails::drawVisible()
{
    if (!m_book || !isVisible() || count() == 0)
        return;
    const QRect shown = viewport()->rect();
    const qreal ratio = devicePixelRatioF();
    for (int page = 0; page < count(); ++page) {
        QListWidgetItem *entry = item(page);
        // The mark lives in the item, so clear() removes it with the row.
        if (entry->data(drawnRole).toBool() || !visualItemRect(entry).intersects(shown))
            continue;
        QSizeF size = m_book->pagePointSize(page);
        // A page of 612 by 792 points fits 96 by 144 as about 96 by 124; at a ratio of 2 it is
        // rendered at 192 by 248 pixels.
        size.scale(iconSize(), Qt::KeepAspectRatio);
        QImage picture = m_book->render(page, (size * ratio).toSize());
        picture.setDevicePixelRatio(ratio);
        entry->setIcon(QIcon(QPixmap::fromImage(picture)));
        entry->setData(drawnRole, true);
        ++m_drawn;
    }
}
