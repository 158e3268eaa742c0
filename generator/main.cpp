#include "Logging.h"
#include "frmMain.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pagewright"));
    QGuiApplication::setDesktopFileName(QStringLiteral("example.corvane_ebooks.pagewright"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/pagewright.png")));
    qCDebug(lcStart) << "application created";

    frmMain window;
    QObject::connect(&window, &QDialog::finished, &app, &QCoreApplication::quit);
    window.show();
    return app.exec();
}
