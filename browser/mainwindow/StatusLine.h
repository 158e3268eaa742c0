#pragma once

#include <QStatusBar>

class QLabel;
class QTimer;

// The main window's status bar: the copyright line and the clock in their
// panels, and passing messages over the copyright panel. A message too long
// for the room left of the clock ends in an ellipsis; the whole message is
// then the bar's tooltip. Nothing shown changes the bar's size.
class StatusLine : public QStatusBar
{
    Q_OBJECT
public:
    explicit StatusLine(QWidget *parent = nullptr);

    QLabel *Panel1 = nullptr; // the copyright line
    QLabel *Panel2 = nullptr; // the clock
    QTimer *Timer1 = nullptr; // the clock's wake-up, at each change of the minute

    // The current message as it is drawn: whole, or cut to fit with an ellipsis.
    QString shownMessage() const;

public slots:
    // Shows `text` for `timeout` ms (0: until replaced); empty text clears.
    void showOrClear(const QString &text, int timeout);
    // Shows the time and wakes again when the minute changes.
    void Timer1_Timer();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static QString oneLine(QString text);
    QRect messageRect() const;
    void updateToolTip();
};
