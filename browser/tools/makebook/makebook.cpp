// Build-time tool: turns eBooks' Markdown sources into PDFs with Qt's own PDF
// writer, set like books (BookLayout), with a table of contents (PDF
// outline) from the chapter and section headings and the text's links as PDF
// links (PdfUpdate). In the sources, "[words](#heading-name)" links to a
// heading of the same book (see headingName()); web and mail addresses link
// out. Usage: makebook <source.md> <output.pdf> [<source.md> <output.pdf>...]
#include "BookLayout.h"
#include "PdfUpdate.h"

#include <QBuffer>
#include <QDateTime>
#include <QRegularExpression>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <cstdio>

namespace {

// Qt's writer dates the PDF with the clock. With SOURCE_DATE_EPOCH set (the
// build sets it from the changelog) the date is that one, so that the same
// source gives the same book; the date keeps its length, so no offset in the
// file moves.
QByteArray withSourceDate(QByteArray pdf)
{
    bool ok = false;
    const qint64 epoch = qEnvironmentVariable("SOURCE_DATE_EPOCH").toLongLong(&ok);
    if (!ok)
        return pdf;
    static const QRegularExpression date(QStringLiteral("/CreationDate \\(D:\\d{14}Z\\)"));
    const QByteArray wanted = "/CreationDate (D:"
        + QDateTime::fromSecsSinceEpoch(epoch, Qt::UTC).toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1()
        + "Z)";
    const QRegularExpressionMatch match = date.match(QString::fromLatin1(pdf));
    if (match.hasMatch() && match.capturedLength() == wanted.size())
        pdf.replace(match.capturedStart(), wanted.size(), wanted);
    return pdf;
}

constexpr qreal pageMarginMm = 2; // the PDF page's own margin

// The links' addresses move to linkTargetProperty: Qt's writer would make
// every anchor an address link, "#heading" ones too. They keep their look.
void keepLinkTargets(QTextDocument &book)
{
    for (QTextBlock block = book.begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator part = block.begin(); !part.atEnd(); ++part) {
            const QTextFragment fragment = part.fragment();
            QTextCharFormat format = fragment.charFormat();
            if (!format.isAnchor() || format.anchorHref().isEmpty())
                continue;
            format.setProperty(linkTargetProperty, format.anchorHref());
            format.clearProperty(QTextFormat::IsAnchor);
            format.clearProperty(QTextFormat::AnchorHref);
            format.setFontUnderline(true);
            QTextCursor cursor(&book);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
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
    keepLinkTargets(book);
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
    PdfExtras extras;
    {
        QPdfWriter pdf(&written);
        pdf.setTitle(title);
        pdf.setCreator(QStringLiteral("Corvane eBook Package"));
        const QPageLayout layout(QPageSize(QPageSize::A5), QPageLayout::Portrait,
                                 QMarginsF(pageMarginMm, pageMarginMm, pageMarginMm, pageMarginMm),
                                 QPageLayout::Millimeter);
        pdf.setPageLayout(layout);
        pdf.setResolution(300);
        const BookLayout pages(book, pdf);
        const qreal pointsPerPixel = 72.0 / pdf.logicalDpiY();
        const qreal margin = pageMarginMm / 25.4 * 72.0;
        extras.pageHeight = layout.fullRectPoints().height();
        extras.pageCount = pages.pageCount();
        extras.headings = pages.headings(pointsPerPixel, margin);
        extras.links = pages.linkSpots(pointsPerPixel, margin);
        pages.draw(pdf);
    }
    QString error;
    QByteArray pdf = withExtras(written.data(), extras, &error);
    if (!pdf.isEmpty())
        pdf = withSourceDate(pdf);
    if (pdf.isEmpty()) {
        std::fprintf(stderr, "makebook: %s: %s\n", qPrintable(sourcePath), qPrintable(error));
        return 1;
    }
    QSaveFile output(outputPath);
    if (!output.open(QIODevice::WriteOnly) || output.write(pdf) < 0 || !output.commit()) {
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
