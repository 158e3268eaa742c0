#include "EngineWarmUp.h"
#include "PackageScheme.h"
#include "ProgramFolder.h"
#include "StartUp.h"
#include "frmMain.h"

#include <QApplication>
#include <QFont>

int main(int argc, char *argv[])
{
    PackageScheme::registerScheme(); // before the application object exists
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("packview"));
    QApplication::setApplicationDisplayName(QStringLiteral("Corvane eBook Package"));
    QGuiApplication::setDesktopFileName(QStringLiteral("example.corvane_ebooks.packview"));

    // Verdana where installed, else the system's sans-serif face.
    QFont font(QStringList{QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans"), QStringLiteral("sans-serif")});
    font.setPointSizeF(8.25);
    QApplication::setFont(font);

    // The splash first; it hands over to the main window, made only then.
    StartUp startUp([](std::unique_ptr<BrowserControl> browser) { return std::make_unique<frmMain>(std::move(browser)); },
                    [] { return std::make_unique<EngineWarmUp>(corvane::programFolder()); });
    startUp.run();
    return app.exec();
}
