#pragma once

#include <memory>

class BrowserControl;
class QString;

// Starts the web engine while the splash counts down: the browser control the
// main window will use, hidden, on the Main Page already. The engine, its
// profile with the package scheme, the page's render process and files are
// then ready when the main window appears, which keeps the page loaded (its
// history holds the one entry, as without warm-up).
class EngineWarmUp
{
public:
    explicit EngineWarmUp(const QString &programFolder);
    ~EngineWarmUp();

    // The warmed browser control, for the main window (once; null after).
    std::unique_ptr<BrowserControl> takeBrowser();
    BrowserControl *browser() const { return m_browser.get(); }

private:
    std::unique_ptr<BrowserControl> m_browser;
};
