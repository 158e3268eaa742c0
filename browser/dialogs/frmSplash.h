#pragma once

#include "SplashLogic.h"
#include "ui_frmSplash.h"

#include <QWidget>
#include <functional>

class QTimer;

// The start-up screen: the first-run step, then either a five-second
// countdown over the package banner or, when switched off, nothing at all;
// in both cases it hands over to the main window exactly once.
class frmSplash : public QWidget, public Ui::frmSplash
{
    Q_OBJECT
public:
    // `showMain` shows the main window; it is called once, at the hand-over.
    explicit frmSplash(std::function<void()> showMain, QWidget *parent = nullptr);
    ~frmSplash() override;

    // The first-run step and the decision: shows the window and starts the
    // countdown, or hands over at once without ever showing.
    void Form_Load();
    // The same, with the first-run step taken already.
    void Form_Load(SplashLogic::Start decision);

    // One-shot countdown timers, armed together at load.
    QTimer *Timer1 = nullptr; // 5 s: hand over
    QTimer *Timer2 = nullptr; // 4 s: "1 second"
    QTimer *Timer3 = nullptr; // 3 s: "2 seconds"
    QTimer *Timer4 = nullptr; // 2 s: "3 seconds"
    QTimer *Timer5 = nullptr; // 1 s: "4 seconds"

public slots:
    void Command1_Click();
    void Label2_Click();
    void Label7_Click();
    void Label14_Click();
    void Timer1_Timer();
    // Timer2 to Timer5: the countdown label shows the seconds left.
    void Countdown_Timer(QTimer *timer, int secondsLeft);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QTimer *makeTimer(const char *name, int interval);
    void stopTimers();
    void handOver();

    std::function<void()> m_showMain;
    bool m_handedOver = false;
};
