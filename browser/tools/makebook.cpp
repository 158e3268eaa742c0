// Build-time tool: turns eBooks' Markdown sources into PDFs with Qt's own PDF
// writer, with a table of contents (PDF outline) from the chapter and section
// headings. Usage: makebook <source.md> <output.pdf> [<source.md> <output.pdf>...]
#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextList>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QAbstractTextDocumentLayout>

#include <cstdio>
#include <memory>
#include <numeric>

Q_GUI_EXPORT int qt_defaultDpiY();

namespace {

constexpr qreal pageMarginMm = 2; // the PDF page's own margin
constexpr qreal bodyMarginCm = 2; // around the text, the page number in the bottom one

struct Heading {
    int level = 0; // 2: chapter, 3: section
    QString text;
    int page = 0; // 0-based
    qreal top = 0; // points from the page's top edge
};

// The book laid out on the PDF writer's pages the way a book is set: a
// heading never last on its page, a table row never split, a table's header
// row repeated on each page it spans, no word broken.
class BookLayout
{
public:
    BookLayout(const QTextDocument &book, QPdfWriter &pdf)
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
        // Each pass moves what is badly placed to the next page; what moves
        // can only push later things down, so a few passes settle.
        for (int pass = 0; pass < 400 && keepTogether(); ++pass) {
        }
    }

    int pageCount() const { return m_book->pageCount(); }

    // The headings of chapters (level 2) and sections (level 3).
    QList<Heading> headings(qreal pointsPerPixel, qreal topMargin) const
    {
        QList<Heading> found;
        m_book->pageCount();
        for (QTextBlock block = m_book->begin(); block.isValid(); block = block.next()) {
            const int level = block.blockFormat().headingLevel();
            if (level < 2 || level > 3)
                continue;
            const qreal top = extent(block).first; // the margin above may lie on the page before
            const int index = pageOf(top);
            found.append({level, block.text().simplified(), index,
                          topMargin + (top - index * m_page.height()) * pointsPerPixel});
        }
        return found;
    }

    // Draws each page with what lies inside its text area only, and its
    // number at the foot.
    void draw(QPdfWriter &pdf) const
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

private:
    int pageOf(qreal y) const { return int(y / m_page.height()); }

    // Columns wide enough for their longest word, the rest shared by how
    // much text each holds.
    void fitColumns(QPdfWriter &pdf)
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
    std::pair<qreal, qreal> extent(const QTextBlock &block) const
    {
        const QRectF box = m_book->documentLayout()->blockBoundingRect(block);
        const QTextLayout *lines = block.layout();
        if (!lines || lines->lineCount() == 0)
            return {box.top(), box.bottom()};
        return {box.top() + lines->lineAt(0).y(), box.top() + lines->lineAt(lines->lineCount() - 1).rect().bottom()};
    }

    void breakBefore(QTextCursor cursor)
    {
        QTextBlockFormat format = cursor.blockFormat();
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        cursor.setBlockFormat(format);
    }

    // A paragraph that runs on to the next page is made two: the layout
    // draws a whole paragraph on each page it touches, and only a clip hides
    // the lines of the other page, while their text stays on the page. The
    // part on the next page goes on as the same paragraph (no space above,
    // no bullet). Returns whether the block was split.
    bool splitAcrossPages(const QTextBlock &block)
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

    // Moves the first badly placed thing to the next page: a heading whose
    // following text starts on a later page, or a table row across pages.
    // Returns whether something moved.
    bool keepTogether()
    {
        m_book->pageCount(); // the layout is made lazily: finish it first
        QAbstractTextDocumentLayout *layout = m_book->documentLayout();
        for (QTextBlock block = m_book->begin(); block.isValid(); block = block.next()) {
            if (QTextTable *table = QTextCursor(block).currentTable()) {
                const QTextTableCell cell = table->cellAt(block.position());
                if (cell.column() != 0 || block != cell.firstCursorPosition().block())
                    continue;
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
                    continue;
                if (cell.row() <= table->format().headerRowCount()) {
                    // The header and the first row stay together: the table
                    // starts on the next page.
                    QTextTableFormat moved = table->format();
                    if (moved.pageBreakPolicy() != QTextFormat::PageBreak_Auto)
                        continue;
                    moved.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                    table->setFormat(moved);
                    return true;
                }
                // A later row: its cells padded at the top so that it starts
                // on the next page.
                const qreal padding = table->format().cellPadding();
                const qreal push = (pageOf(top) + 1) * m_page.height() + m_margin - top;
                for (int column = 0; column < table->columns(); ++column) {
                    QTextTableCell each = table->cellAt(cell.row(), column);
                    QTextTableCellFormat format = each.format().toTableCellFormat();
                    format.setTopPadding(format.hasProperty(QTextFormat::TableCellTopPadding)
                                             ? format.topPadding() + push / m_scale
                                             : padding + push / m_scale);
                    each.setFormat(format);
                }
                return true;
            }
            if (splitAcrossPages(block))
                return true;
            const int level = block.blockFormat().headingLevel();
            if (level < 1 || !block.next().isValid())
                continue;
            const qreal top = extent(block).first;
            QTextBlock next = block.next();
            const qreal nextTop = QTextCursor(next).currentTable()
                                      ? layout->frameBoundingRect(QTextCursor(next).currentTable()).top()
                                      : extent(next).first;
            if (pageOf(nextTop) > pageOf(top)
                && block.blockFormat().pageBreakPolicy() == QTextFormat::PageBreak_Auto) {
                breakBefore(QTextCursor(block));
                return true;
            }
        }
        return false;
    }

    std::unique_ptr<QTextDocument> m_book;
    QSizeF m_page;
    qreal m_scale; // device pixels per layout unit of margins and paddings
    qreal m_margin; // device pixels
};

QByteArray pdfText(const QString &text)
{
    QByteArray hex = "<FEFF";
    for (const QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex + '>';
}

// The PDF with an outline added as an incremental update: the outline's
// objects, a catalog that points at them, and a cross-reference section that
// continues the writer's. Returns the PDF unchanged when its structure is not
// the simple one Qt writes or the page count differs from the layout's.
QByteArray withOutline(const QByteArray &pdf, const QList<Heading> &headings, int pageCount, qreal pageHeight)
{
    if (headings.isEmpty())
        return pdf;
    const auto number = [&pdf](const QByteArray &pattern, qsizetype from) -> qint64 {
        const QRegularExpression expression(QString::fromLatin1(pattern));
        const QRegularExpressionMatch match = expression.match(QString::fromLatin1(pdf.mid(from)));
        return match.hasMatch() ? match.captured(1).toLongLong() : -1;
    };
    const qsizetype trailer = pdf.lastIndexOf("trailer");
    const qsizetype startXref = pdf.lastIndexOf("startxref");
    if (trailer < 0 || startXref < trailer)
        return pdf;
    const qint64 size = number("/Size (\\d+)", trailer);
    const qint64 root = number("/Root (\\d+) 0 R", trailer);
    const qint64 info = number("/Info (\\d+) 0 R", trailer);
    const qint64 previous = number("startxref\\s+(\\d+)", startXref);
    const QByteArray rootStart = '\n' + QByteArray::number(root) + " 0 obj\n<<";
    const qsizetype catalogAt = pdf.indexOf(rootStart);
    if (size < 1 || root < 1 || previous < 0 || catalogAt < 0)
        return pdf;
    const qsizetype catalogBody = catalogAt + rootStart.size();
    const QByteArray catalog = pdf.mid(catalogBody, pdf.indexOf(">>", catalogBody) - catalogBody);
    const qint64 pagesObject = number("/Pages (\\d+) 0 R", catalogBody);
    const QByteArray pagesStart = '\n' + QByteArray::number(pagesObject) + " 0 obj\n<<";
    const qsizetype pagesAt = pdf.indexOf(pagesStart);
    const qsizetype kidsAt = pdf.indexOf("/Kids", pagesAt);
    const qsizetype kidsEnd = pdf.indexOf(']', kidsAt);
    if (pagesAt < 0 || kidsAt < 0 || kidsEnd < 0)
        return pdf;
    QList<qint64> pages;
    const QRegularExpression reference(QStringLiteral("(\\d+) 0 R"));
    for (const QRegularExpressionMatch &match :
         reference.globalMatch(QString::fromLatin1(pdf.mid(kidsAt, kidsEnd - kidsAt))))
        pages.append(match.captured(1).toLongLong());
    if (pages.size() != pageCount)
        return pdf;

    // Chapters at the top; each section under the chapter before it.
    struct Item {
        qint64 id;
        int parent; // index into items, -1 for the outline's root
        Heading heading;
        QList<int> children;
    };
    QList<Item> items;
    QList<int> top;
    const qint64 outlineRoot = size;
    for (const Heading &heading : headings) {
        const int parent = heading.level == 3 && !top.isEmpty() ? top.last() : -1;
        items.append({outlineRoot + 1 + items.size(), parent, heading, {}});
        if (parent < 0)
            top.append(int(items.size()) - 1);
        else
            items[parent].children.append(int(items.size()) - 1);
    }
    const auto reference_ = [](qint64 id) { return QByteArray::number(id) + " 0 R"; };
    const auto siblings = [&](const QList<int> &list, int at, QByteArray &out) {
        if (at > 0)
            out += "/Prev " + reference_(items[list[at - 1]].id) + '\n';
        if (at + 1 < list.size())
            out += "/Next " + reference_(items[list[at + 1]].id) + '\n';
    };

    QByteArray update = "\n";
    QList<std::pair<qint64, qint64>> offsets; // object, offset
    const auto object = [&](qint64 id, const QByteArray &body) {
        offsets.append({id, pdf.size() + update.size()});
        update += QByteArray::number(id) + " 0 obj\n<<\n" + body + ">>\nendobj\n";
    };
    object(root, catalog.trimmed() + "\n/Outlines " + reference_(outlineRoot) + "\n/PageMode /UseOutlines\n");
    object(outlineRoot, "/Type /Outlines\n/First " + reference_(items[top.first()].id) + "\n/Last "
                            + reference_(items[top.last()].id) + "\n/Count " + QByteArray::number(items.size()) + '\n');
    for (int i = 0; i < items.size(); ++i) {
        const Item &item = items[i];
        QByteArray body = "/Title " + pdfText(item.heading.text) + "\n/Parent "
                          + reference_(item.parent < 0 ? outlineRoot : items[item.parent].id) + '\n';
        const QList<int> &list = item.parent < 0 ? top : items[item.parent].children;
        siblings(list, int(list.indexOf(i)), body);
        if (!item.children.isEmpty())
            body += "/First " + reference_(items[item.children.first()].id) + "\n/Last "
                    + reference_(items[item.children.last()].id) + "\n/Count "
                    + QByteArray::number(item.children.size()) + '\n';
        body += "/Dest [" + reference_(pages[item.heading.page]) + " /XYZ 0 "
                + QByteArray::number(pageHeight - item.heading.top, 'f', 2) + " null]\n";
        object(item.id, body);
    }
    const qint64 xref = pdf.size() + update.size();
    update += "xref\n";
    const auto entry = [](qint64 offset) { return QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n"; };
    update += QByteArray::number(root) + " 1\n" + entry(offsets[0].second);
    update += QByteArray::number(outlineRoot) + ' ' + QByteArray::number(offsets.size() - 1) + '\n';
    for (qsizetype i = 1; i < offsets.size(); ++i)
        update += entry(offsets[i].second);
    update += "trailer\n<<\n/Size " + QByteArray::number(outlineRoot + offsets.size() - 1) + "\n/Root "
              + reference_(root) + '\n' + (info > 0 ? "/Info " + reference_(info) + '\n' : QByteArray())
              + "/Prev " + QByteArray::number(previous) + "\n>>\nstartxref\n" + QByteArray::number(xref)
              + "\n%%EOF\n";
    return pdf + update;
}

int makeBook(const QString &sourcePath, const QString &outputPath)
{
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "makebook: cannot read %s\n", qPrintable(sourcePath));
        return 1;
    }
    const QString text = QString::fromUtf8(source.readAll());
    const QString title = text.section(QLatin1Char('\n'), 0, 0).remove(QLatin1Char('#')).trimmed();

    QTextDocument book;
    QFont body(QStringList{QStringLiteral("DejaVu Serif"), QStringLiteral("serif")});
    body.setPointSizeF(10.5);
    book.setDefaultFont(body);
    book.setMarkdown(text);
    // Tables: thin rules and room around the text.
    for (QTextFrame *frame : book.rootFrame()->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(frame)) {
            QTextTableFormat format = table->format();
            format.setCellPadding(4);
            format.setCellSpacing(0);
            format.setBorder(0.5);
            format.setBorderCollapse(true);
            format.setHeaderRowCount(1); // repeated on each page the table spans
            table->setFormat(format);
        }
    }

    QBuffer written;
    written.open(QIODevice::WriteOnly);
    QList<Heading> headings;
    int pageCount = 0;
    qreal pageHeight = 0;
    {
        QPdfWriter pdf(&written);
        pdf.setTitle(title);
        pdf.setCreator(QStringLiteral("Corvane eBook Package"));
        const QPageLayout layout(QPageSize(QPageSize::A5), QPageLayout::Portrait,
                                 QMarginsF(pageMarginMm, pageMarginMm, pageMarginMm, pageMarginMm),
                                 QPageLayout::Millimeter);
        pdf.setPageLayout(layout);
        pdf.setResolution(300);
        pageHeight = layout.fullRectPoints().height();
        const BookLayout pages(book, pdf);
        pageCount = pages.pageCount();
        headings = pages.headings(72.0 / pdf.logicalDpiY(), pageMarginMm / 25.4 * 72.0);
        pages.draw(pdf);
    }
    QSaveFile output(outputPath);
    if (!output.open(QIODevice::WriteOnly) || output.write(withOutline(written.data(), headings, pageCount, pageHeight)) < 0
        || !output.commit()) {
        std::fprintf(stderr, "makebook: cannot write %s\n", qPrintable(outputPath));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 3 || arguments.size() % 2 == 0) {
        std::fputs("usage: makebook <source.md> <output.pdf> [<source.md> <output.pdf>...]\n", stderr);
        return 2;
    }
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2)
        if (const int failed = makeBook(arguments.at(i), arguments.at(i + 1)))
            return failed;
    return 0;
}
