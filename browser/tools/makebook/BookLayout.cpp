// The eBook's pages: the Markdown's text laid out by Qt's text layout, then
// moved about until each page reads as a book's page does.
#include "BookLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>

#include <numeric>

Q_GUI_EXPORT int qt_defaultDpiY();

namespace {

constexpr qreal bodyMarginCm = 2; // around the text, the page number in the bottom one

} // namespace

QString headingName(const QString &heading)
{
    static const QRegularExpression others(QStringLiteral("[^\\p{L}\\p{N}]+"));
    QString name = heading.toLower().replace(others, QStringLiteral("-"));
    while (name.startsWith(QLatin1Char('-')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char('-')))
        name.chop(1);
    return name;
}

BookLayout::BookLayout(const QTextDocument &book, QPdfWriter &pdf)
    : m_book(book.clone())
    , m_page(pdf.width(), pdf.height())
    , m_scale(qreal(pdf.logicalDpiY()) / qt_defaultDpiY())
    , m_margin(int((bodyMarginCm / 2.54) * qt_defaultDpiY()) * m_scale)
{
    QAbstractTextDocumentLayout *layout = m_book->documentLayout();
    layout->setPaintDevice(&pdf);
    QTextFrameFormat frame = m_book->rootFrame()->frameFormat();
    frame.setMargin(m_margin / m_scale); // the layout scales margins from 96 dpi to the device's
    m_book->rootFrame()->setFrameFormat(frame);
    QTextOption wrap = m_book->defaultTextOption();
    wrap.setWrapMode(QTextOption::WordWrap);
    m_book->setDefaultTextOption(wrap);
    m_book->setPageSize(m_page);
    m_book->pageCount(); // a first layout: format changes before it leave the layout incomplete

    fitColumns(pdf);
    // Each pass moves what is badly placed to the next page; what moves can
    // only push later things down, so a few passes settle.
    for (int pass = 0; pass < 400 && keepTogether(); ++pass) {
    }
}

BookLayout::~BookLayout() = default;

int BookLayout::pageCount() const
{
    return m_book->pageCount();
}

QList<Heading> BookLayout::headings(qreal pointsPerPixel, qreal margin) const
{
    QList<Heading> found;
    m_book->pageCount();
    for (QTextBlock block = m_book->begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level < 2 || level > 3)
            continue;
        const qreal top = extent(block).first; // the margin above may lie on the page before
        const int index = pageOf(top);
        found.append({level, block.text().simplified(), index, margin + (top - index * m_page.height()) * pointsPerPixel});
    }
    return found;
}

QList<LinkSpot> BookLayout::linkSpots(qreal pointsPerPixel, qreal margin) const
{
    QList<LinkSpot> spots;
    m_book->pageCount();
    for (QTextBlock block = m_book->begin(); block.isValid(); block = block.next()) {
        const QTextLayout *lines = block.layout();
        const QRectF box = m_book->documentLayout()->blockBoundingRect(block);
        for (QTextBlock::iterator part = block.begin(); lines && !part.atEnd(); ++part) {
            const QTextFragment fragment = part.fragment();
            const QString target = fragment.charFormat().stringProperty(linkTargetProperty);
            if (target.isEmpty())
                continue;
            const int from = fragment.position() - block.position();
            const int to = from + fragment.length();
            // One area per line the link's words lie on.
            for (int i = 0; i < lines->lineCount(); ++i) {
                const QTextLine line = lines->lineAt(i);
                const int start = std::max(from, line.textStart());
                const int end = std::min(to, line.textStart() + line.textLength());
                if (start >= end)
                    continue;
                const qreal left = box.left() + line.cursorToX(start);
                const qreal right = box.left() + line.cursorToX(end);
                const qreal top = box.top() + line.y();
                const int page = pageOf(top);
                spots.append({target, page,
                              QRectF(margin + left * pointsPerPixel,
                                     margin + (top - page * m_page.height()) * pointsPerPixel,
                                     (right - left) * pointsPerPixel, line.height() * pointsPerPixel)});
            }
        }
    }
    return spots;
}

void BookLayout::draw(QPdfWriter &pdf) const
{
    const int pages = pageCount(); // also finishes the layout
    QPainter painter(&pdf);
    QAbstractTextDocumentLayout *layout = m_book->documentLayout();
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            pdf.newPage();
        const qreal top = page * m_page.height();
        const QRectF body(0, top + m_margin, m_page.width(), m_page.height() - 2 * m_margin);
        painter.save();
        painter.translate(0, -top);
        painter.setClipRect(body);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = body;
        layout->draw(&painter, context);
        painter.restore();
        painter.setFont(m_book->defaultFont());
        painter.drawText(QRectF(0, m_page.height() - m_margin, m_page.width(), m_margin), Qt::AlignCenter,
                         QString::number(page + 1));
    }
}

// Columns wide enough for their longest word, the rest shared by how much
// text each holds.
void BookLayout::fitColumns(QPdfWriter &pdf)
{
    const qreal width = m_page.width() - 2 * m_margin;
    for (QTextFrame *frame : m_book->rootFrame()->childFrames()) {
        auto *table = qobject_cast<QTextTable *>(frame);
        if (!table)
            continue;
        const int columns = table->columns();
        QList<qreal> least(columns, 0), text(columns, 1);
        for (int row = 0; row < table->rows(); ++row) {
            for (int column = 0; column < columns; ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
                    const QTextBlock block = it.currentBlock();
                    for (QTextBlock::iterator part = block.begin(); !part.atEnd(); ++part) {
                        const QTextFragment fragment = part.fragment();
                        const QFontMetricsF metrics(fragment.charFormat().font(), &pdf);
                        for (const QString &word : fragment.text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
                            least[column] = std::max(least[column], metrics.horizontalAdvance(word));
                        text[column] += metrics.horizontalAdvance(fragment.text());
                    }
                }
            }
        }
        const qreal padding = (2 * (table->format().cellPadding() + table->format().border()) + 4) * m_scale;
        qreal spare = width;
        for (qreal &column : least) {
            column += padding;
            spare -= column;
        }
        const qreal allText = std::accumulate(text.cbegin(), text.cend(), 0.0);
        QList<QTextLength> lengths;
        for (int column = 0; column < columns; ++column) {
            const qreal share = least[column] + std::max<qreal>(spare, 0) * text[column] / allText;
            lengths.append(QTextLength(QTextLength::PercentageLength, 100.0 * share / width));
        }
        QTextTableFormat format = table->format();
        format.setColumnWidthConstraints(lengths);
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        table->setFormat(format);
    }
}

// The first line of `block` (the page it starts on) and its last.
std::pair<qreal, qreal> BookLayout::extent(const QTextBlock &block) const
{
    const QRectF box = m_book->documentLayout()->blockBoundingRect(block);
    const QTextLayout *lines = block.layout();
    if (!lines || lines->lineCount() == 0)
        return {box.top(), box.bottom()};
    return {box.top() + lines->lineAt(0).y(), box.top() + lines->lineAt(lines->lineCount() - 1).rect().bottom()};
}

void BookLayout::breakBefore(QTextCursor cursor)
{
    QTextBlockFormat format = cursor.blockFormat();
    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    cursor.setBlockFormat(format);
}

// A paragraph that runs on to the next page is made two: the layout draws a
// whole paragraph on each page it touches, and only a clip hides the lines
// of the other page, while their text stays on the page. The part on the
// next page goes on as the same paragraph (no space above, no bullet).
// Returns whether the block was split.
bool BookLayout::splitAcrossPages(const QTextBlock &block)
{
    const QTextLayout *lines = block.layout();
    if (!lines || lines->lineCount() < 2)
        return false;
    const qreal top = m_book->documentLayout()->blockBoundingRect(block).top();
    const int firstPage = pageOf(top + lines->lineAt(0).y());
    for (int line = 1; line < lines->lineCount(); ++line) {
        if (pageOf(top + lines->lineAt(line).y()) == firstPage)
            continue;
        QTextCursor cursor(m_book.get());
        cursor.setPosition(block.position() + lines->lineAt(line).textStart());
        QTextBlockFormat ending = block.blockFormat();
        ending.setBottomMargin(0);
        cursor.setBlockFormat(ending);
        QTextBlockFormat going = ending;
        going.setTopMargin(0);
        going.setBottomMargin(block.blockFormat().bottomMargin());
        if (QTextList *list = block.textList()) {
            going.setIndent(list->format().indent());
            cursor.insertBlock(going);
            list->remove(cursor.block());
            cursor.setBlockFormat(going);
        } else {
            cursor.insertBlock(going);
        }
        return true;
    }
    return false;
}

// For the first block of a table row: when the row lies across two pages,
// sets `moved` and moves it to the next page (with the header, when it is
// the first row). Returns whether the block is a table's at all.
bool BookLayout::moveRow(const QTextBlock &block, bool &moved)
{
    QTextTable *table = QTextCursor(block).currentTable();
    if (!table)
        return false;
    const QTextTableCell cell = table->cellAt(block.position());
    if (cell.column() != 0 || block != cell.firstCursorPosition().block())
        return true;
    // A row: its cells' text from the top of the first to the foot of the last.
    qreal top = 1e12, bottom = -1;
    for (int column = 0; column < table->columns(); ++column) {
        const QTextTableCell each = table->cellAt(cell.row(), column);
        for (QTextBlock in = each.firstCursorPosition().block();
             in.isValid() && in.position() <= each.lastCursorPosition().position(); in = in.next()) {
            const auto [from, to] = extent(in);
            top = std::min(top, from);
            bottom = std::max(bottom, to);
        }
    }
    if (pageOf(top) == pageOf(bottom))
        return true;
    if (cell.row() <= table->format().headerRowCount()) {
        // The header and the first row stay together: the table starts on
        // the next page.
        QTextTableFormat format = table->format();
        if (format.pageBreakPolicy() != QTextFormat::PageBreak_Auto)
            return true;
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        table->setFormat(format);
        moved = true;
        return true;
    }
    // A later row: its cells padded at the top so that it starts on the
    // next page.
    const qreal padding = table->format().cellPadding();
    const qreal push = (pageOf(top) + 1) * m_page.height() + m_margin - top;
    for (int column = 0; column < table->columns(); ++column) {
        QTextTableCell each = table->cellAt(cell.row(), column);
        QTextTableCellFormat format = each.format().toTableCellFormat();
        format.setTopPadding(format.hasProperty(QTextFormat::TableCellTopPadding) ? format.topPadding() + push / m_scale
                                                                                  : padding + push / m_scale);
        each.setFormat(format);
    }
    moved = true;
    return true;
}

// Moves the first badly placed thing to the next page: a heading whose
// following text starts on a later page, or a table row across pages.
// Returns whether something moved.
bool BookLayout::keepTogether()
{
    m_book->pageCount(); // the layout is made lazily: finish it first
    QAbstractTextDocumentLayout *layout = m_book->documentLayout();
    for (QTextBlock block = m_book->begin(); block.isValid(); block = block.next()) {
        bool moved = false;
        if (moveRow(block, moved)) {
            if (moved)
                return true;
            continue;
        }
        if (splitAcrossPages(block))
            return true;
        const int level = block.blockFormat().headingLevel();
        if (level < 1 || !block.next().isValid())
            continue;
        const qreal top = extent(block).first;
        const QTextBlock next = block.next();
        const qreal nextTop = QTextCursor(next).currentTable()
                                  ? layout->frameBoundingRect(QTextCursor(next).currentTable()).top()
                                  : extent(next).first;
        if (pageOf(nextTop) > pageOf(top) && block.blockFormat().pageBreakPolicy() == QTextFormat::PageBreak_Auto) {
            breakBefore(QTextCursor(block));
            return true;
        }
    }
    return false;
}
