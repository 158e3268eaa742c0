#pragma once

#include <QList>
#include <QSizeF>

class BookWorker;
class QPrinter;
class QWidget;

// Prints a book's pages as its worker draws them: each page a picture at
// the printer's resolution (at most 300 dpi: sharp on paper, a few
// megabytes a page), fitted to the paper. Printed to a PDF file, the pages
// are copied from the book instead, their text kept as text. The window
// goes on while a page is drawn (a progress dialog, with Cancel, over it).
namespace BookPrinter {

// Prints the printer's page range (all pages when none) of the book of
// `pageSizes` that `worker` holds; returns whether the printer took every
// page asked for.
bool print(BookWorker *worker, const QList<QSizeF> &pageSizes, QPrinter *printer, QWidget *parent);
// The same as pictures, whatever the printer.
bool printPictures(BookWorker *worker, const QList<QSizeF> &pageSizes, QPrinter *printer, QWidget *parent);

} // namespace BookPrinter
