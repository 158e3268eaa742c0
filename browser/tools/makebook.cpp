// Build-time tool: turns eBooks' Markdown sources into PDFs with Qt's own PDF
// writer, with a table of contents (PDF outline) from the chapter and section
// headings. Usage: makebook <source.md> <output.pdf> [<source.md> <output.pdf>...]
#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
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

Q_GUI_EXPORT int qt_defaultDpiY();

namespace {

constexpr qreal pageMarginMm = 2; // what QTextDocument::print() gives a page without margins
constexpr qreal bodyMarginCm = 2; // and the margin it puts around the text

struct Heading {
    int level = 0; // 2: chapter, 3: section
    QString text;
    int page = 0; // 0-based
    qreal top = 0; // points from the page's top edge
};

// Where the headings fall, laid out exactly as QTextDocument::print() lays
// the book out on `pdf`. Returns the number of pages.
int findHeadings(const QTextDocument &book, QPdfWriter &pdf, QList<Heading> &headings)
{
    std::unique_ptr<QTextDocument> laidOut(book.clone());
    QAbstractTextDocumentLayout *layout = laidOut->documentLayout();
    layout->setPaintDevice(&pdf);
    const int margin = int((bodyMarginCm / 2.54) * qt_defaultDpiY());
    QTextFrameFormat frame = laidOut->rootFrame()->frameFormat();
    frame.setMargin(margin);
    laidOut->rootFrame()->setFrameFormat(frame);
    const QSizeF page(pdf.width(), pdf.height());
    laidOut->setPageSize(page);
    const qreal pointsPerPixel = 72.0 / pdf.logicalDpiY();
    const qreal topMargin = pageMarginMm / 25.4 * 72.0;
    for (QTextBlock block = laidOut->begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level < 2 || level > 3)
            continue;
        const qreal top = layout->blockBoundingRect(block).top();
        const int index = int(top / page.height());
        headings.append({level, block.text().simplified(), index, topMargin + (top - index * page.height()) * pointsPerPixel});
    }
    return laidOut->pageCount();
}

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
        body += "/Dest [" + reference_(pages[item.heading.page]) + " /XYZ null "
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
        pageCount = findHeadings(book, pdf, headings);
        // print() lays the book out with 2 cm margins and numbers the pages.
        book.print(&pdf);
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
