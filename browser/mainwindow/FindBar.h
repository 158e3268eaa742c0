#pragma once

#include <QWidget>

class BrowserControl;
class QLabel;
class QLineEdit;
class QToolButton;

// A strip along the bottom of the browser for finding text on the page shown:
// a text field, next and previous, the match count, and a close button.
// Typing searches as you type; Enter finds the next match, Shift+Enter the
// previous one; Escape closes the bar.
class FindBar : public QWidget
{
    Q_OBJECT
public:
    explicit FindBar(BrowserControl *browser, QWidget *parent = nullptr);

    // Shows the bar over the bottom edge of the browser's widget and puts the
    // keyboard focus into the text field, its text selected.
    void open();
    // Hides the bar, clears the highlighting and gives the browser the focus.
    void close();

    QLineEdit *findText = nullptr;
    QToolButton *findPrevious = nullptr;
    QToolButton *findNext = nullptr;
    QLabel *matchCount = nullptr;
    QToolButton *closeButton = nullptr;

    // "3 of 12", "No matches", or nothing for an empty search.
    static QString countText(int active, int total);

public slots:
    void next();
    void previous();
    // Another page shows: the count of the last one no longer holds.
    void pageChanged();

private:
    void find(bool backward);

    BrowserControl *m_browser;
    int m_request = 0; // answers to earlier requests are dropped
};
