#pragma once

#include "BrowserControl.h"

#include <QStringList>
#include <QWidget>

// Records what a window asks of its browser; keeps a simple history so Back
// and Forward refuse at the ends as the real control does.
class FakeBrowser : public BrowserControl
{
public:
    QStringList calls;
    QStringList history;
    int current = -1;

    bool Navigate(const QString &address) override
    {
        calls << QStringLiteral("Navigate ") + address;
        history = history.mid(0, current + 1);
        history << address;
        current = int(history.size()) - 1;
        return true;
    }
    bool GoBack() override
    {
        calls << QStringLiteral("GoBack");
        if (current <= 0)
            return false;
        --current;
        return true;
    }
    bool GoForward() override
    {
        calls << QStringLiteral("GoForward");
        if (current + 1 >= history.size())
            return false;
        ++current;
        return true;
    }
    bool Stop() override { return record(QStringLiteral("Stop")); }
    bool Refresh() override { return record(QStringLiteral("Refresh")); }
    bool SetZoomLevel(int level) override { return record(QStringLiteral("SetZoomLevel %1").arg(level)); }
    bool Print() override { return record(QStringLiteral("Print")); }
    bool PageSetup() override { return record(QStringLiteral("PageSetup")); }
    QString LocationURL() const override { return current < 0 ? QString() : history.at(current); }
    void SetFocus() override { m_widget.setFocus(); }
    QWidget *widget() override { return &m_widget; }

private:
    bool record(const QString &call)
    {
        calls << call;
        return true;
    }
    QWidget m_widget;
};
