// A bare web view loading packview's Main Page, for comparison with packview.
#include "PackageScheme.h"
#include "StartupMarks.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QWebEngineView>

Q_LOGGING_CATEGORY(lcBare, "packview.page", QtWarningMsg)

int main(int argc, char *argv[])
{
    StartupMarks::begin();
    // Qt WebEngine accepts a custom scheme only before the application object exists, so this
    // stays above QApplication.
    PackageScheme::registerScheme();
    QApplication app(argc, argv);
    StartupMarks::mark("application made");
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QCoreApplication::applicationDirPath();
    QWebEngineView view;
    // The handler has to be on the view's profile before load() below asks for a pack: address,
    // which it answers from this folder.
    PackageScheme::install(view.page()->profile(), folder);
    StartupMarks::mark("web view made");
    QObject::connect(&view, &QWebEngineView::loadFinished, &view, [&view](bool ok) {
        StartupMarks::mark("page loaded");
        qCDebug(lcBare).noquote() << (ok ? "loaded" : "failed") << view.url().toString();
    });
    view.resize(573, 417);
    view.load(QUrl(QStringLiteral("pack:/d11314.dat")));
    // load() only starts the request, so this mark comes before "page loaded", which the event
    // loop brings later.
    StartupMarks::mark("Main Page asked for");
    view.show();
    StartupMarks::mark("shown");
    return app.exec();
}
