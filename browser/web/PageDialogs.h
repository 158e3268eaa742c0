#pragma once

#include <QHash>
#include <QSet>
#include <QString>

class QUrl;
class QWidget;

// The boxes a page opens with alert(), confirm() and prompt(). From a page's
// second box on, the box offers "Prevent this page from creating more
// dialogs"; once that is ticked, the page's later boxes are answered at once
// (alert: OK, confirm: Cancel, prompt: nothing) until the user opens an
// address anew, so a page that opens boxes in a loop cannot hold the window.
class PageDialogs
{
public:
    static constexpr const char *preventText = "Prevent this page from creating more dialogs";
    // The longest message shown; a longer one is cut, so a huge text cannot
    // hold the window while the box lays it out.
    static constexpr qsizetype longestMessage = 2000;

    void alert(QWidget *owner, const QUrl &origin, const QString &message);
    bool confirm(QWidget *owner, const QUrl &origin, const QString &message);
    bool prompt(QWidget *owner, const QUrl &origin, const QString &message, const QString &suggested, QString *answer);

    // The user chose an address: every page may ask again.
    void reset();

private:
    enum class Kind { Alert, Confirm, Prompt };
    // Shows the box; false when it was cancelled or is not shown at all.
    bool show(Kind kind, QWidget *owner, const QUrl &origin, const QString &message, QString *answer);

    QHash<QString, int> m_shown; // boxes shown, by origin
    QSet<QString> m_prevented;
};
