#pragma once

#include <QString>

class QWidget;

// What the windows call on an embedded web browser. Every operation may fail
// (returns false); callers decide whether to ignore that or end their action.
class BrowserControl
{
public:
    virtual ~BrowserControl() = default;

    // A local file path or a web address, as typed; returns at once and the
    // page loads in the background.
    virtual bool Navigate(const QString &address) = 0;
    virtual bool GoBack() = 0;
    virtual bool GoForward() = 0;
    virtual bool Stop() = 0;
    virtual bool Refresh() = 0;

    // Text size levels: 0 smallest, 2 medium, 4 largest.
    virtual bool SetZoomLevel(int level) = 0;
    virtual bool Print() = 0;
    virtual bool PageSetup() = 0;

    // The full address of the page shown; empty while there is none.
    virtual QString LocationURL() const = 0;
    virtual void SetFocus() = 0;

    // The widget the window places (as `WebBrowser1`).
    virtual QWidget *widget() = 0;
};
