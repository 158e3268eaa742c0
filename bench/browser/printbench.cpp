// Prints packview's Main Page once into a PDF file and reports the time taken.
// Modes: vector (the route for PDF files), raster300 (the route for printers),
// and two references: screen (96 dpi) and high (QPrinter::HighResolution).
// Usage: printbench PROGRAM_FOLDER MODE OUTPUT.pdf
#include "PackageScheme.h"
#include "WebBrowserControl.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPrinter>
#include <QTimer>
#include <QWebEngineView>

#include <cstdio>

namespace {

// Peak resident memory of this process alone, in KiB as the kernel counts it, or -1 where
// /proc/self/status can't be opened or has no VmHWM line. A line "VmHWM:   81234 kB" loses its
// first six characters, is trimmed and cut at the space, which gives 81234.
long peakRssKib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

} // namespace

int main(int argc, char *argv[])
{
    // The scheme must be known to the web engine before QApplication is made.
    PackageScheme::registerScheme();
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: printbench PROGRAM_FOLDER MODE OUTPUT.pdf\n");
        return 2;
    }
    // Made absolute because the page's path is built from it below and should not depend on the
    // current folder.
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const QString mode = QString::fromLatin1(argv[2]);
    const QString output = QString::fromLocal8Bit(argv[3]);

    QWidget host;
    host.resize(573, 417);
    WebBrowserControl browser(folder, &host);
    QWebEngineView *view = browser.view();
    view->resize(573, 417);
    host.show();

    // Only "screen" gets screen resolution. "vector", "raster300" and any other word get
    // HighResolution, and an unknown word then prints as "high" does.
    const QPrinter::PrinterMode printerMode = mode == QLatin1String("screen") ? QPrinter::ScreenResolution
                                                                              : QPrinter::HighResolution;
    QPrinter printer(printerMode);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(output);
    printer.setPageSize(QPageSize(QPageSize::A4));

    // Started only just before printing, so that loading and the settling second are not counted.
    // The lambdas hold it and the other locals by reference, which works because main stays in
    // app.exec() while they run.
    QElapsedTimer clock;
    const auto done = [&] {
        std::printf("mode=%s ms=%lld dpi=%d peak_rss_kib=%ld\n", qPrintable(mode), clock.elapsed(),
                    printer.resolution(), peakRssKib());
        std::fflush(stdout);
        QCoreApplication::exit(0);
    };
    QObject::connect(view, &QWebEngineView::loadFinished, view, [&](bool ok) {
        if (!ok) {
            std::fprintf(stderr, "page did not load\n");
            QCoreApplication::exit(1);
            return;
        }
        // Let the page settle, then report the memory before printing.
        QTimer::singleShot(1000, view, [&] {
            // The peak never falls, so what the final report shows above this figure was added by
            // printing.
            std::printf("loaded peak_rss_kib=%ld\n", peakRssKib());
            std::fflush(stdout);
            clock.start();
            bool started = false;
            if (mode == QLatin1String("vector")) {
                // Connected before the print starts, so that its finish can't be missed. Each mode
                // waits for the signal that belongs to its own route.
                QObject::connect(view->page(), &QWebEnginePage::pdfPrintingFinished, view, done);
                started = browser.printTo(&printer);
            } else if (mode == QLatin1String("raster300")) {
                QObject::connect(view, &QWebEngineView::printFinished, view, done);
                started = browser.printRaster(&printer);
            } else {
                // The reference modes go straight to the view. print() returns before the work is
                // done, so the printer has to live until printFinished; as a local of main it
                // does.
                QObject::connect(view, &QWebEngineView::printFinished, view, done);
                view->print(&printer);
                started = true;
            }
            // With no print under way there is no finish to wait for, and the program would sit in
            // its event loop until the window was closed.
            if (!started) {
                std::fprintf(stderr, "print did not start\n");
                QCoreApplication::exit(1);
            }
        });
    });
    browser.Navigate(folder + QStringLiteral("/d11314.dat"));
    return app.exec();
}
