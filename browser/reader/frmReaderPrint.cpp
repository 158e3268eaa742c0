// Printing a book from the reader: the print dialog packview's pages use,
// then each page drawn as a picture at the printer's resolution (at most
// 300 dpi: sharp on paper, a few megabytes a page), fitted to the paper.

#include "frmReader.h"

#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>

void frmReader::printBook()
{
    if (pageCount() == 0)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(windowTitle());
    printer.setFromTo(1, pageCount());
    QPrintDialog dialog(&printer, this);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage);
    dialog.setMinMax(1, pageCount());
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (printer.printRange() == QPrinter::CurrentPage)
        printer.setFromTo(currentPage(), currentPage());
    if (!printTo(&printer))
        StatusText->setText(tr("The book could not be printed: the printer could not be started."));
}

bool frmReader::printTo(QPrinter *printer)
{
    const int first = printer->fromPage() > 0 ? printer->fromPage() : 1;
    const int last = printer->toPage() > 0 ? std::min(printer->toPage(), pageCount()) : pageCount();
    if (pageCount() == 0 || first > last)
        return false;
    QPainter painter;
    if (!painter.begin(printer))
        return false;
    QProgressDialog progress(tr("Printing..."), tr("Cancel"), first, last + 1, this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    const qreal dpi = std::min(printer->resolution(), 300);
    for (int page = first; page <= last && !progress.wasCanceled(); ++page) {
        progress.setValue(page);
        if (page > first)
            printer->newPage();
        const QSizeF points = m_document->pagePointSize(page - 1);
        const QRect paper = painter.viewport();
        QSizeF fitted = points * printer->resolution() / 72.0;
        fitted.scale(paper.size(), Qt::KeepAspectRatio);
        const QImage picture = m_document->render(page - 1, (points * dpi / 72.0).toSize());
        painter.drawImage(QRectF(QPointF(), fitted), picture);
    }
    progress.setValue(last + 1);
    return painter.end();
}
