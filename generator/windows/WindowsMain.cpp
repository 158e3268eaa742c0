// The module pagewright opens when it is started without arguments: the
// application and its first window. Only the entry point is exported.

#include "NoDisplay.h"
#include "page/Logging.h"
#include "windows/frmMain.h"

#include <QApplication>
#include <QIcon>



extern "C" Q_DECL_EXPORT int pagewright_windows_main(int *argc, char **argv)
{
    corvane::explainMissingDisplay(
        "pagewright: the windows need a graphical session (an X11 or Wayland display), and none "
        "could be reached. Start pagewright from a desktop session, or set DISPLAY.\n"
        "The command line works without one: see 'pagewright --help'.\n");
    QApplication app(*argc, argv);
    corvane::displayReached();
    QGuiApplication::setDesktopFileName(QStringLiteral("example.corvane_ebooks.pagewright"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/pagewright.png")));
    qCDebug(lcStart) << "application created";

    frmMain window;
    QObject::connect(&window, &QDialog::finished, &app, &QCoreApplication::quit);
    window.show();
    return app.exec();
}
