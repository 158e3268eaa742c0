#include "BookWorker.h"
#include "CommandLine.h"
#include "DownloadHandler.h"
#include "FormLook.h"
#include "InterfaceLocale.h"
#include "NoDisplay.h"
#include "EngineWarmUp.h"
#include "PackageScheme.h"
#include "ProgramFolder.h"
#include "StartUp.h"
#include "StartupMarks.h"
#include "TextWorkers.h"
#include "Version.h"
#include "frmMain.h"

#include <QApplication>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif
#include <QFont>
#include <QLocale>
#include <QWebEngineProfile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// Without HOME the per-user folders would be sought under "/": take the
// home folder the user database gives instead.
static void ensureHome()
{
#ifdef Q_OS_UNIX
    if (!qEnvironmentVariableIsEmpty("HOME"))
        return;
    if (const passwd *user = getpwuid(getuid()); user && user->pw_dir && *user->pw_dir)
        qputenv("HOME", user->pw_dir);
#endif
}

int main(int argc, char *argv[])
{
    StartupMarks::begin();
    ensureHome();
    // Qt and the web engine read their switches from the arguments they are
    // given: they get only the program's name.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    QCoreApplication::setApplicationName(QStringLiteral("packview"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PACKVIEW_VERSION));

    // A worker of the package search's index: reads the books it is sent.
    if (arguments.size() == 2 && arguments.at(1) == QLatin1String(TextWorkers::workerSwitch)) {
        QCoreApplication app(qtArgc, qtArgv);
        return TextWorkers::serve();
    }
    // A worker of the eBook reader: loads one book and draws its pages.
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String(BookWorker::workerSwitch)) {
        QCoreApplication app(qtArgc, qtArgv);
        return BookWorker::serve(std::clamp(arguments.at(2).toInt(), 64, 1 << 16));
    }

    const CommandLine::Result commandLine = CommandLine::parse(arguments);
    if (commandLine.outcome != CommandLine::Outcome::Run) {
        QCoreApplication app(qtArgc, qtArgv); // no display needed to answer
        return CommandLine::report(arguments, commandLine);
    }

    PackageScheme::registerScheme(); // before the application object exists
    corvane::explainMissingDisplay("packview: packview needs a graphical session (an X11 or Wayland display), "
                                   "and none could be reached. Start it from a desktop session, or set DISPLAY.\n");
    QApplication app(qtArgc, qtArgv);
    corvane::displayReached();
    StartupMarks::mark("application made");
    // No application display name: on X11 Qt would append it to every title.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.corvane_ebooks.packview"));

    QApplication::setFont(corvane::formFont());
    QLocale::setDefault(corvane::interfaceLocale()); // numbers agree with the English texts

    // The splash first; it hands over to the main window, made only then.
    StartUp startUp(
        [](std::unique_ptr<BrowserControl> browser) {
            auto window = std::make_unique<frmMain>(std::move(browser));
            // The update window's Download goes through the web view's own
            // download handler: save dialog, progress, clear failure.
            window->downloadInstaller = [](const QUrl &url, QWidget *owner) {
                DownloadHandler::forProfile(QWebEngineProfile::defaultProfile())->download(url, owner);
            };
            return window;
        },
        [] { return std::make_unique<EngineWarmUp>(corvane::programFolder()); });
    startUp.run();
    StartupMarks::mark("event loop");
    return app.exec();
}
