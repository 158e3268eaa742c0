/*
 * Makes a browser control early, sets it loading the Main Page and passes it on when asked.
 */
#include "EngineWarmUp.h"

#include "PackagePages.h"
#include "WebBrowserControl.h"

#include <QDir>

EngineWarmUp::EngineWarmUp(const QString &programFolder)
    : m_browser(std::make_unique<WebBrowserControl>(programFolder))
{
    m_browser->Navigate(QDir(programFolder).filePath(PackagePages::mainPageFile));
}

EngineWarmUp::~EngineWarmUp() = default;

std::unique_ptr<BrowserControl> EngineWarmUp::takeBrowser()
{
    return std::move(m_browser);
}
