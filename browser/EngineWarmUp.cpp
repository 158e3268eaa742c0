#include "EngineWarmUp.h"

#include "MainWindowLogic.h"
#include "WebBrowserControl.h"

#include <QDir>

EngineWarmUp::EngineWarmUp(const QString &programFolder)
    : m_browser(std::make_unique<WebBrowserControl>(programFolder))
{
    m_browser->Navigate(QDir(programFolder).filePath(MainWindowLogic::mainPageFile));
}

EngineWarmUp::~EngineWarmUp() = default;

std::unique_ptr<BrowserControl> EngineWarmUp::takeBrowser()
{
    return std::move(m_browser);
}
