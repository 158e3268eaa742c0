// Makes the README's pictures of the package search and the reader: the main
// window with the results for a word, and the reader opened from one of them
// with the find bar showing the word's matches, and a book's cross reference
// with the keyboard's focus frame. Not shipped.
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
#include <QKeyEvent>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfSelection>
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

    // A cross reference, reached with Tab: its frame and its target named.
    reader->closeFind();
    const QString handbook = corvane::programFile(QStringLiteral("ebooks/home-office-handbook.pdf"));
    reader->openBook(handbook);
    if (!waitFor([&] { return !reader->isOpening() && reader->pageCount() > 0; }, 30)) {
        std::fputs("screenshots: the Home Office Handbook did not open\n", stderr);
        return 1;
    }
    // The page is found in a copy of the book read here.
    QPdfDocument copy;
    copy.load(handbook);
    int page = 0;
    while (page < copy.pageCount()
           && !copy.getAllText(page).text().simplified().contains(QStringLiteral("Then set the day")))
        ++page;
    reader->goToPage(page + 1);
    reader->PageView->setFocus();
    if (!waitFor([&] { return !reader->PageView->linksInView().isEmpty(); }, 10)) {
        std::fputs("screenshots: no links on the page\n", stderr);
        return 1;
    }
    for (int tab = 0; tab < 10 && reader->PageView->focusedLink().page < 0; ++tab) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(reader->PageView, &press);
    }
    settle(1500);
    reader->grab().save(out.filePath(QStringLiteral("packview-reader-links.png")));
    return 0;
}
