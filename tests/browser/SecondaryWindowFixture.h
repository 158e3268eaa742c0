#pragma once

// Shared set-up of the tests of the windows that the main window opens: a
// main window over a FakeBrowser, the settings store, and a recorder of the
// addresses handed to the system's web browser.

#include "AddressRow.h"
#include "FakeBrowser.h"
#include "SettingsStore.h"
#include "UrlRecorder.h"
#include "frmMain.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QPointer>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

namespace fixture {

inline QString storePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Corvane eBook Package.ini");
}

inline void clearStore()
{
    QFile::remove(storePath());
}

// The stored text of a key; a null string when it is absent.
inline QString stored(const char *key)
{
    return SettingsStore::GetSetting(QString::fromLatin1(key), QString());
}

inline void store(const char *key, const QString &value)
{
    if (!value.isNull())
        SettingsStore::SaveSetting(QString::fromLatin1(key), value);
}

struct MainWindow {
    FakeBrowser *browser;
    std::unique_ptr<frmMain> form;
};

// A main window over a fake browser, just loaded: its start-up timers run.
inline MainWindow newMainWindow()
{
    auto browser = std::make_unique<FakeBrowser>();
    FakeBrowser *raw = browser.get();
    return {raw, std::make_unique<frmMain>(std::move(browser))};
}

// Empties the browser's record once the one-shot text-size alignment (50 ms
// after load) has made its call and the address box shows the first page, so
// a slow run cannot slip either into a test (event processing inside a click
// would run them). False if they never ran.
[[nodiscard]] inline bool startRecord(FakeBrowser *browser, frmMain *form)
{
    if (!QTest::qWaitFor([form] { return !form->FontTimer1->isActive() && !form->addressRow->Timer3->isActive(); },
                         10000))
        return false;
    browser->calls.clear();
    return true;
}

// The main window once its start-up has run, its browser's record empty.
inline MainWindow makeMainWindow()
{
    MainWindow window = newMainWindow();
    if (!startRecord(window.browser, window.form.get()))
        qFatal("the main window's start-up text-size alignment never ran");
    return window;
}

// Runs `open` (which shows a modal window and returns when it closes); `act`
// receives the modal window once it is up and must close it. Returns whether a
// modal window came up.
inline bool whileModal(const std::function<void()> &open, const std::function<void(QWidget *)> &act)
{
    bool seen = false;
    QTimer watcher; // dies with this call, so it never fires later
    watcher.setSingleShot(true);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        seen = true;
        QPointer<QWidget> window = modal;
        act(modal);
        if (window && window->isVisible())
            window->close(); // a failed check must not leave the test waiting
    });
    watcher.start(0);
    open();
    return seen;
}

} // namespace fixture
