/*
 * Loads the Main Page in a browser control before a window needs it, then gives that control away
 * once or deletes its unused view.
 */
#include "EngineWarmUp.h"

#include "MainWindowLogic.h"
#include "WebBrowserControl.h"

#include <QDir>
#include <QWidget>

EngineWarmUp::EngineWarmUp(const QString &programFolder)
    : m_browser(std::make_unique<WebBrowserControl>(programFolder))
{
    m_browser->Navigate(QDir(programFolder).filePath(MainWindowLogic::mainPageFile));
}

EngineWarmUp::~EngineWarmUp()
{
    // Not handed over: its view has no parent to delete it.
    if (m_browser && m_browser->widget() && !m_browser->widget()->parent())
        delete m_browser->widget();
}

// Moving leaves m_browser null, so the destructor no longer touches the view.
std::unique_ptr<BrowserControl> EngineWarmUp::takeBrowser()
{
    return std::move(m_browser);
}
