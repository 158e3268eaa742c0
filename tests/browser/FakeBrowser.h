#pragma once

#include "BrowserControl.h"
#include "ProgramFolder.h"
#include "WebBrowserControl.h"

#include <QStringList>
#include <QWidget>

// Records what a window asks of its browser; keeps a simple history so Back
// and Forward refuse at the ends as the real control does, reports address
// changes at once, and finds text in `pageText`.
class FakeBrowser : public BrowserControl
{
public:
    QStringList calls;
    QStringList history;
    int current = -1;
    QString pageText;
    bool refuse = false; // Stop, Refresh, SetZoomLevel, Print and PageSetup fail

    bool Navigate(const QString &address) override
    {
        calls << QStringLiteral("Navigate ") + address;
        history = history.mid(0, current + 1);
        history << address;
        current = int(history.size()) - 1;
        addressChanged();
        return true;
    }
    bool GoBack() override
    {
        calls << QStringLiteral("GoBack");
        if (current <= 0)
            return false;
        --current;
        addressChanged();
        return true;
    }
    bool GoForward() override
    {
        calls << QStringLiteral("GoForward");
        if (current + 1 >= history.size())
            return false;
        ++current;
        addressChanged();
        return true;
    }
    bool Stop() override { return record(QStringLiteral("Stop")); }
    bool Refresh() override { return record(QStringLiteral("Refresh")); }
    bool SetZoomLevel(int level) override { return record(QStringLiteral("SetZoomLevel %1").arg(level)); }
    bool Print() override { return record(QStringLiteral("Print")); }
    bool PageSetup() override { return record(QStringLiteral("PageSetup")); }
    // What the real control reports: program-folder pages as package addresses.
    QString LocationURL() const override
    {
        return current < 0 ? QString()
                           : WebBrowserControl::addressFor(corvane::programFolder(), history.at(current)).toString();
    }
    QString addressOf(const QString &address) const override
    {
        return WebBrowserControl::addressFor(corvane::programFolder(), address).toString();
    }
    void setEbookReader(std::function<void(const QString &file)> read) override { ebookReader = std::move(read); }
    std::function<void(const QString &file)> ebookReader;
    void SetFocus() override { m_widget.setFocus(); }
    // What the real control reports as the engine's page actions change.
    void tellNavigationState(NavigationState state) { navigationStateChanged(state); }
    QWidget *widget() override { return &m_widget; }
    void Find(const QString &text, bool backward, std::function<void(FindResult)> done) override
    {
        calls << (backward ? QStringLiteral("Find backward ") : QStringLiteral("Find ")) + text;
        const int total = text.isEmpty() ? 0 : int(pageText.count(text, Qt::CaseInsensitive));
        if (text != m_found)
            m_active = total ? 1 : 0;
        else if (total)
            m_active = backward ? (m_active + total - 2) % total + 1 : m_active % total + 1;
        m_found = text;
        if (done)
            done({m_active, total});
    }

private:
    bool record(const QString &call)
    {
        calls << call;
        return !refuse;
    }
    QWidget m_widget;
    QString m_found;
    int m_active = 0;
};
