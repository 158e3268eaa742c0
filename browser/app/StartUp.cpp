/*
 * Leads from the splash to the main window. run shows the splash or skips it; while it is visible
 * a timer starts the browser warm-up, and handOver passes the warmed control, if there is one, to
 * the new main window.
 */
#include "StartUp.h"

#include "BrowserControl.h"
#include "EngineWarmUp.h"
#include "SplashLogic.h"
#include "StartupMarks.h"
#include "frmMain.h"
#include "frmSplash.h"

#include <QTimer>

StartUp::StartUp(MainWindowFactory makeMainWindow, WarmUpFactory makeWarmUp, QObject *parent)
    : QObject(parent)
    , m_makeMainWindow(std::move(makeMainWindow))
    , m_makeWarmUp(std::move(makeWarmUp))
{
}

StartUp::~StartUp()
{
    delete m_splash;
}

frmSplash *StartUp::splash() const
{
    return m_splash;
}

void StartUp::run()
{
    // A second call does nothing once either window exists.
    if (m_splash || m_main)
        return;
    const SplashLogic::Start decision = SplashLogic::firstRunStep();
    if (decision == SplashLogic::Start::Skip) {
        // Switched off: the splash window is never made.
        handOver();
        return;
    }
    m_splash = new frmSplash([this] { handOver(); });
    m_splash->Form_Load(decision);
    // Form_Load may return with no splash on screen, and then no warm-up is planned.
    if (m_splash && m_splash->isVisible()) {
        qCDebug(lcStartUp) << "splash shown";
        if (m_makeWarmUp)
            QTimer::singleShot(warmUpDelay, this, &StartUp::startWarmUp);
    }
}

void StartUp::startWarmUp()
{
    // The hand-over can come before the delay ends; a browser made then would go unused.
    if (!m_main && !m_warmUp)
        m_warmUp = m_makeWarmUp();
}

void StartUp::handOver()
{
    if (m_main)
        return;
    qCDebug(lcStartUp) << "hand-over";
    // Taken out before the warm-up is destroyed; without one the factory gets null.
    std::unique_ptr<BrowserControl> browser = m_warmUp ? m_warmUp->takeBrowser() : nullptr;
    m_warmUp.reset();
    m_main = m_makeMainWindow(std::move(browser));
    StartupMarks::mark("main window made");
    m_main->show();
    StartupMarks::mark("main window shown");
    // The splash is inside its own handler now; it goes when that returns.
    if (m_splash)
        m_splash->deleteLater();
    emit handedOver();
}
