// The module pagewright opens when it is started without arguments: the
// application and its first window. Only the entry point is exported.

#include "page/Logging.h"
#include "windows/frmMain.h"

#include <QApplication>
#include <QIcon>

extern "C" Q_DECL_EXPORT int pagewright_windows_main(int *argc, char **argv)
{
    QApplication app(*argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("example.corvane_ebooks.pagewright"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/pagewright.png")));
    qCDebug(lcStart) << "application created";

    frmMain window;
    QObject::connect(&window, &QDialog::finished, &app, &QCoreApplication::quit);
    window.show();
    return app.exec();
}
