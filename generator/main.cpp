#include "CommandLine.h"
#include "Logging.h"
#include "frmMain.h"

#include <QApplication>
#include <QIcon>

#include <csignal>

int main(int argc, char *argv[])
{
#ifdef SIGXFSZ
    // A write past the file-size limit then fails with EFBIG, which the page
    // writer reports, instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    QCoreApplication::setApplicationName(QStringLiteral("Pagewright"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.0"));

    // Any argument means the command line: no windows, no display needed.
    if (argc > 1) {
        QCoreApplication app(argc, argv);
        return pagewright::runCommandLine(QCoreApplication::arguments());
    }

    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("example.corvane_ebooks.pagewright"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/pagewright.png")));
    qCDebug(lcStart) << "application created";

    frmMain window;
    QObject::connect(&window, &QDialog::finished, &app, &QCoreApplication::quit);
    window.show();
    return app.exec();
}
