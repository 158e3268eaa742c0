// Printing a book from the reader: the print dialog packview's pages use,
// then the pages chosen as BookPrinter draws them.

#include "frmReader.h"

#include "BookPrinter.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QLabel>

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
    return BookPrinter::print(m_worker, PageView->pageSizes(), printer, this);
}
