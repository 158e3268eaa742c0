#include "BookPrinter.h"

#include "BookWorker.h"

#include <QEventLoop>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QProgressDialog>
#include <QSaveFile>

namespace BookPrinter {

namespace {

// Hands the worker a request through `ask`, which is given the function to
// call with the answer, and waits until it has been called, or the worker
// failed or went with its window (then no answer comes).
template <typename Ask>
void waitForAnswer(BookWorker *worker, Ask ask)
{
    bool done = false;
    QEventLoop wait;
    const auto finish = [&] {
        done = true;
        wait.quit();
    };
    const QMetaObject::Connection failed = QObject::connect(worker, &BookWorker::failed, &wait, finish);
    const QMetaObject::Connection gone = QObject::connect(worker, &QObject::destroyed, &wait, finish);
    ask(finish);
    if (!done)
        wait.exec();
    QObject::disconnect(failed);
    QObject::disconnect(gone);
}

// The page drawn by the worker; a null picture when the worker failed.
QImage drawn(BookWorker *worker, int page, const QSize &size)
{
    QImage picture;
    waitForAnswer(worker, [&](auto finish) {
        worker->render(page, size, {}, [&picture, finish](const QImage &image) {
            picture = image;
            finish();
        });
    });
    return picture;
}

// The pages copied as they are from the book, when the printer writes a
// PDF file: their text stays text, and the file is as small as the book's
// pages. False when they could not be copied (the pictures are printed then).
bool copied(BookWorker *worker, int first, int last, const QString &file)
{
    QByteArray pdf;
    waitForAnswer(worker, [&](auto finish) {
        worker->pagesAsPdf(first - 1, last - 1, [&pdf, finish](const QByteArray &pages) {
            pdf = pages;
            finish();
        });
    });
    if (pdf.isEmpty())
        return false;
    QSaveFile out(file);
    return out.open(QIODevice::WriteOnly) && out.write(pdf) == pdf.size() && out.commit();
}

} // namespace

bool print(BookWorker *worker, const QList<QSizeF> &pageSizes, QPrinter *printer, QWidget *parent)
{
    const int pages = int(pageSizes.size());
    const int first = printer->fromPage() > 0 ? printer->fromPage() : 1;
    const int last = printer->toPage() > 0 ? std::min(printer->toPage(), pages) : pages;
    if (!worker || pages == 0 || first > last)
        return false;
    QPointer<BookWorker> book(worker);
    if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty()
        && copied(worker, first, last, printer->outputFileName()))
        return true;
    return book && printPictures(book, pageSizes, printer, parent);
}

bool printPictures(BookWorker *worker, const QList<QSizeF> &pageSizes, QPrinter *printer, QWidget *parent)
{
    const int pages = int(pageSizes.size());
    const int first = printer->fromPage() > 0 ? printer->fromPage() : 1;
    const int last = printer->toPage() > 0 ? std::min(printer->toPage(), pages) : pages;
    if (!worker || pages == 0 || first > last)
        return false;
    QPointer<BookWorker> book(worker);
    QPainter painter;
    if (!painter.begin(printer))
        return false;
    QProgressDialog progress(QObject::tr("Printing..."), QObject::tr("Cancel"), first, last + 1, parent);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    const qreal dpi = std::min(printer->resolution(), 300);
    bool whole = true;
    for (int page = first; page <= last && !progress.wasCanceled(); ++page) {
        progress.setValue(page);
        if (page > first)
            printer->newPage();
        const QSizeF points = pageSizes.at(page - 1);
        const QRect paper = painter.viewport();
        QSizeF fitted = points * printer->resolution() / 72.0;
        fitted.scale(paper.size(), Qt::KeepAspectRatio);
        const QImage picture = book ? drawn(book, page - 1, (points * dpi / 72.0).toSize()) : QImage();
        if (picture.isNull()) {
            whole = false;
            break;
        }
        painter.drawImage(QRectF(QPointF(), fitted), picture);
    }
    progress.setValue(last + 1);
    return painter.end() && whole;
}

} // namespace BookPrinter
