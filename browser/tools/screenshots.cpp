// Makes the README's pictures of the package search and the reader: the main
// window with the results for a word, and the reader opened from one of them
// with the find bar showing the word's matches. Not shipped.
// Usage: screenshots <output folder> [word]   (run with a throw-away XDG_CONFIG_HOME and XDG_CACHE_HOME)
#include "FormLook.h"
#include "PackageIndex.h"
#include "ReaderLauncher.h"
#include "ProgramFolder.h"
#include "PackageScheme.h"
#include "SettingsStore.h"
#include "frmMain.h"
#include "frmReader.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QRadioButton>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstdio>
#include <functional>

namespace {

// Runs the event loop until `done` holds or `seconds` pass.
bool waitFor(const std::function<bool()> &done, int seconds)
{
    for (int i = 0; i < seconds * 20 && !done(); ++i) {
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QString pageText(QWebEngineView *view)
{
    QString text;
    bool done = false;
    view->page()->toPlainText([&](const QString &result) {
        text = result;
        done = true;
    });
    waitFor([&] { return done; }, 10);
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    PackageScheme::registerScheme();
    QApplication app(argc, argv);
    QApplication::setFont(corvane::formFont());
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 2) {
        std::fputs("usage: screenshots <output folder> [word]\n", stderr);
        return 2;
    }
    const QDir out(arguments.at(1));
    const QString word = arguments.value(2, QStringLiteral("receipts"));

    frmMain window;
    window.show();
    auto *view = qobject_cast<QWebEngineView *>(window.WebBrowser1->widget());
    if (!waitFor([&] { return view->url().toString().endsWith(QStringLiteral("d11314.dat")); }, 60))
        return 1;
    window.SearchPackage->setChecked(true);
    window.SearchTerms->setFocus();
    window.SearchTerms->setText(word);
    window.SearchGo->click();
    if (!waitFor([&] { return pageText(view).contains(QStringLiteral("Found on")); }, 300)) {
        std::fputs("screenshots: no results\n", stderr);
        return 1;
    }
    settle(1500);
    window.grab().save(out.filePath(QStringLiteral("packview-search.png")));

    bool clicked = false;
    view->page()->runJavaScript(QStringLiteral("document.querySelector('.hit a[href^=\"pack:/read\"]').click()"),
                                [&](const QVariant &) { clicked = true; });
    frmReader *reader = nullptr;
    if (!waitFor([&] { return clicked && (reader = window.readerLauncher->reader()) && reader->isVisible(); }, 30)) {
        std::fputs("screenshots: the reader did not open\n", stderr);
        return 1;
    }
    reader->openFind();
    reader->FindText->setText(word);
    settle(2500); // the page renderer draws in its own threads
    reader->grab().save(out.filePath(QStringLiteral("packview-reader.png")));
    return 0;
}
