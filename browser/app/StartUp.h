#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class BrowserControl;
class EngineWarmUp;
class frmMain;
class frmSplash;

// packview's start-up: the splash decides and counts down, then hands over to
// the main window, which is created only then, once per run. While the
// splash counts down, the web engine may be warmed up; the main window then
// gets the warmed browser control.
class StartUp : public QObject
{
    Q_OBJECT
public:
    // Makes the main window around `browser`, or around its own when null.
    using MainWindowFactory = std::function<std::unique_ptr<frmMain>(std::unique_ptr<BrowserControl> browser)>;
    using WarmUpFactory = std::function<std::unique_ptr<EngineWarmUp>()>;

    explicit StartUp(MainWindowFactory makeMainWindow, WarmUpFactory makeWarmUp = {}, QObject *parent = nullptr);
    ~StartUp() override;

    // Takes the first-run step, then shows the splash, or hands over at once
    // without making it when it is switched off.
    void run();

    frmSplash *splash() const; // null once discarded
    frmMain *mainWindow() const { return m_main.get(); }

    // From the splash showing to the start of the warm-up, so the splash is
    // drawn first.
    static constexpr int warmUpDelay = 100; // ms

signals:
    void handedOver();

private:
    void handOver();
    void startWarmUp();

    MainWindowFactory m_makeMainWindow;
    WarmUpFactory m_makeWarmUp;
    QPointer<frmSplash> m_splash;
    std::unique_ptr<EngineWarmUp> m_warmUp;
    std::unique_ptr<frmMain> m_main;
};
