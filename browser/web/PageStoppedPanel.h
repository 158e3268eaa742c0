#pragma once

#include <QWebEnginePage>
#include <QWidget>

class QLabel;
class QPushButton;
class QWebEngineView;

// Covers a web view whose page process has ended (crashed, run out of
// memory, killed): says that the page stopped and why, and offers Reload.
// Goes when the view loads again.
class PageStoppedPanel : public QWidget
{
    Q_OBJECT
public:
    explicit PageStoppedPanel(QWebEngineView *view);

    // What the panel says for a way the page's process ended.
    static QString textFor(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode);

    QLabel *lblStopped = nullptr;
    QPushButton *cmdReload = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void stopped(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode);
    QWebEngineView *m_view;
};
