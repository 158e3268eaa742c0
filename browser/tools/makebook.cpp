// Build-time tool: turns an eBook's Markdown source into a PDF with Qt's own
// PDF writer. Usage: makebook <source.md> <output.pdf>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        std::fputs("usage: makebook <source.md> <output.pdf>\n", stderr);
        return 2;
    }
    QFile source(arguments.at(1));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "makebook: cannot read %s\n", qPrintable(arguments.at(1)));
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

    QSaveFile output(arguments.at(2));
    if (!output.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "makebook: cannot write %s\n", qPrintable(arguments.at(2)));
        return 1;
    }
    {
        QPdfWriter pdf(&output);
        pdf.setTitle(title);
        pdf.setCreator(QStringLiteral("Corvane eBook Package"));
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                      QPageLayout::Millimeter));
        pdf.setResolution(300);
        // print() lays the book out with 2 cm margins and numbers the pages.
        book.print(&pdf);
    }
    if (!output.commit()) {
        std::fprintf(stderr, "makebook: cannot write %s\n", qPrintable(arguments.at(2)));
        return 1;
    }
    return 0;
}
