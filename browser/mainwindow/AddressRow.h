#pragma once

#include <QObject>

class BrowserControl;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class QWidget;

// The address and search rows of the main window: the box shows the page's
// name or address unless the user is typing in it, GO or Enter opens what was
// typed, and the search box sends its words to this package or where SNum
// says; the scope chosen is kept. Which button
// Enter presses follows the box that has the focus.
class AddressRow : public QObject
{
    Q_OBJECT
public:
    struct Controls {
        QLineEdit *UrlBox;
        QPushButton *UrlGo;
        QLineEdit *SearchTerms;
        QPushButton *SearchGo;
        QLineEdit *SNum; // the search mode, as a stored number
        QRadioButton *SearchPackage; // the scope: this package, or the web
        QRadioButton *SearchWeb;
    };
    AddressRow(const Controls &controls, BrowserControl *browser, QWidget *window);

    // The address refresh: once, 50 ms after the browser's address or the
    // box's text changes.
    QTimer *Timer3 = nullptr;

    // Shows the browser's address soon, unless the user edits the box.
    void refreshSoon();

    // The longest address the box takes. Far longer than any address a web
    // server takes, and short enough that pasting a longer text, which is
    // cut to it, holds the window for a blink (laying out a line costs
    // more than its length: 64 Ki characters about 0.1 s, 256 Ki 1.5 s).
    static constexpr int maxAddressLength = 64 * 1024;

signals:
    // A word for the status bar.
    void statusMessage(const QString &text);

public slots:
    void UrlBox_GotFocus();
    void UrlBox_LostFocus();
    void UrlGo_Click();
    void SearchTerms_GotFocus();
    void SearchTerms_LostFocus();
    void SearchGo_Click();
    void Timer3_Timer();

signals:
    // Search with "This package" chosen: the words typed.
    void packageSearchRequested(const QString &terms);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool boxHasFocus() const;
    void showScope(bool package);

    Controls m_controls;
    BrowserControl *m_browser;
    QWidget *m_window;
    bool m_refreshEnabled = true; // Timer3's switch: off while UrlBox has the focus
    bool m_writingAddress = false;
};
