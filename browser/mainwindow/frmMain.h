#pragma once

#include "BrowserControl.h"
#include "ui_frmMain.h"

#include <QMainWindow>
#include <QUrl>
#include <functional>
#include <memory>

class AddressRow;
class ScreenFit;
class FindBar;
class ReaderLauncher;
class SearchAnswer;
class QLabel;
class QTimer;

// The package browser's main window: a fixed-size frame around the embedded
// browser, with the navigation panel, menus, toolbar, address row, search
// box, banners and status bar. It lays them out and switches the layout; the
// address row, the find bar and the command table do the rest.
class frmMain : public QMainWindow, public Ui::frmMain
{
    Q_OBJECT
public:
    // `browser` replaces the web engine (tests); by default the window makes
    // its own over Qt WebEngine, serving the program folder's pages.
    explicit frmMain(std::unique_ptr<BrowserControl> browser = {}, QWidget *parent = nullptr);
    ~frmMain() override;

    BrowserControl *WebBrowser1 = nullptr;
    QLabel *Panel1 = nullptr; // status bar panel 1: copyright line
    QLabel *Panel2 = nullptr; // status bar panel 2: clock
    QTimer *Timer1 = nullptr; // clock, at each change of the minute
    QTimer *Timer2 = nullptr; // banner rotation, one minute
    QTimer *FontTimer1 = nullptr; // text size Medium, once, 50 ms after load
    FindBar *findBar = nullptr;
    AddressRow *addressRow = nullptr;
    // Window keys without a menu item: Ctrl+L to the address box, Ctrl+plus,
    // Ctrl+minus and Ctrl+0 for the text size.
    QAction *keyAddress = nullptr;
    QAction *keyTextLarger = nullptr;
    QAction *keyTextSmaller = nullptr;
    QAction *keyTextMedium = nullptr;
    SearchAnswer *searchAnswer = nullptr; // the package search's results pages
    ReaderLauncher *readerLauncher = nullptr; // the eBook reader

    // Window geometry in twips: designed width and heights, and the allowance
    // for title bar, borders and menu bar that outer heights include.
    static constexpr int designedWidth = 11385;
    static constexpr int designedHeight = 9060;
    static constexpr int fullHeight = 9840;
    static constexpr int compactHeight = 8805;
    static constexpr int frameWidthAllowance = 120; // two 4-pixel borders
    static constexpr int frameHeightAllowance = 690; // 26-pixel title bar and borders, 20-pixel menu bar

    // The outer height in twips that the window's current size stands for.
    int outerHeightTwips() const;

    // Fetches the package installer for the update window's "Download";
    // unset, the update window hands the address to the system's web browser.
    std::function<void(const QUrl &, QWidget *)> downloadInstaller;

    // Shows a page file of the program folder and takes the focus off the
    // text boxes.
    void showPage(const QString &file);
    // Ticks `chosen` in the Font Size menus and sets the page's text size.
    void setTextSize(QAction *chosen, int level);
    // One text size larger (1) or smaller (-1), or back to Medium (0).
    void stepTextSize(int step);
    // Leaves every running event loop, modal ones included; nothing is saved.
    static void endProgram();
    // Whether the program may end now: while a download runs, the user is
    // asked, as browsers do.
    bool mayEnd();

public slots:
    // Layout switches, also applied from the Options window while running.
    void ApplyCompactMode(bool on);
    void ApplyAddressBar(bool shown);

    void Timer1_Timer();
    void Timer2_Timer();
    void FontTimer1_Timer();

private slots:
    void fitToScreen();

protected:
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void Form_Load();
    void setupControls();
    void setupKeyboardAndNames();
    void setOuterHeight(int twips);

    std::unique_ptr<BrowserControl> m_browser;
    std::unique_ptr<ScreenFit> m_fit;
};
