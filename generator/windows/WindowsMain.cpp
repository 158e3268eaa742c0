// The module pagewright opens when it is started without arguments: the
// application and its first window. Only the entry point is exported.

#include "page/Logging.h"
#include "windows/frmMain.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstdlib>

namespace {

// Qt ends the program with abort() and an advice to reinstall it when no
// window system can be reached. Until the application object stands, a
// fatal message means just that: say what is needed and exit with 1.
QtMessageHandler qtHandler = nullptr;
bool applicationMade = false;

void startUpMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg && !applicationMade) {
        std::fputs("pagewright: the windows need a graphical session (an X11 or Wayland display), and none "
                   "could be reached. Start pagewright from a desktop session, or set DISPLAY.\n"
                   "The command line works without one: see 'pagewright --help'.\n",
                   stderr);
        std::_Exit(1);
    }
    if (qtHandler)
        qtHandler(type, context, message);
    else
        std::fputs(qPrintable(qFormatLogMessage(type, context, message) + QLatin1Char('\n')), stderr);
}

} // namespace

extern "C" Q_DECL_EXPORT int pagewright_windows_main(int *argc, char **argv)
{
    qtHandler = qInstallMessageHandler(startUpMessages);
    QApplication app(*argc, argv);
    applicationMade = true;
    QGuiApplication::setDesktopFileName(QStringLiteral("example.corvane_ebooks.pagewright"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/pagewright.png")));
    qCDebug(lcStart) << "application created";

    frmMain window;
    QObject::connect(&window, &QDialog::finished, &app, &QCoreApplication::quit);
    window.show();
    return app.exec();
}
