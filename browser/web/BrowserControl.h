#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class QObject;
class QUrl;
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

    // Finding text on the page shown. The same text again moves to the next
    // (or, backward, the previous) match; an empty text clears the
    // highlighting. `done` receives the active match (1-based, 0 for none)
    // and the number of matches once the page has searched.
    struct FindResult {
        int active = 0;
        int total = 0;
    };
    virtual void Find(const QString &text, bool backward, std::function<void(FindResult)> done) = 0;

    // The full address Navigate goes to for `address` (a page of the
    // program folder becomes its package address); as given by default.
    virtual QString addressOf(const QString &address) const { return address; }

    // Pages packview makes itself, at "pack:<path>": `answer` receives the
    // address asked for and a reply, called once, now or later, with the
    // page's HTML (empty: no page, the one shown stays). Kept while `owner`
    // lives. A browser without the package scheme ignores it.
    using PageReply = std::function<void(const QByteArray &html)>;
    using PageAnswer = std::function<void(const QUrl &address, PageReply reply)>;
    virtual void setPageAnswer(const QString &path, QObject *owner, PageAnswer answer)
    {
        (void)path, (void)owner, (void)answer;
    }
    // A download of a PDF of the package offers Read first, which calls
    // `read` with the file's path. A browser without downloads ignores it.
    virtual void setEbookReader(std::function<void(const QString &file)> read) { (void)read; }

    // Why Navigate refuses `address`, when it is a kind of address packview
    // does not open (script, page source); empty otherwise.
    virtual QString refusalOf(const QString &address) const
    {
        (void)address;
        return {};
    }

    // Told a word for the status bar: what the browser refused or could not
    // do without the user seeing it otherwise.
    void setStatusHandler(std::function<void(const QString &)> handler) { m_status = std::move(handler); }

    // Called whenever the address of the page shown changes.
    void setAddressChangedHandler(std::function<void()> handler) { m_addressChanged = std::move(handler); }

    // What Back, Forward and Stop can do now; told whenever it changes. A
    // handler set after the browser started loading is told the state at once.
    struct NavigationState {
        bool back = true;
        bool forward = true;
        bool loading = true;
    };
    void setNavigationStateHandler(std::function<void(NavigationState)> handler)
    {
        m_navigationState = std::move(handler);
        if (m_navigationState && m_lastNavigationState)
            m_navigationState(*m_lastNavigationState);
    }

protected:
    void statusWord(const QString &text)
    {
        if (m_status)
            m_status(text);
    }
    void addressChanged()
    {
        if (m_addressChanged)
            m_addressChanged();
    }
    void navigationStateChanged(NavigationState state)
    {
        m_lastNavigationState = state;
        if (m_navigationState)
            m_navigationState(state);
    }

private:
    std::function<void()> m_addressChanged;
    std::function<void(const QString &)> m_status;
    std::function<void(NavigationState)> m_navigationState;
    std::optional<NavigationState> m_lastNavigationState;
};
