#include "PackageScheme.h"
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

    frmMain window;
    window.show();
    return app.exec();
}
