#pragma once

#include "BrowserControl.h"
#include "ui_frmMain.h"

#include <QMainWindow>
#include <QUrl>
#include <functional>
#include <memory>

class FindBar;
class QLabel;
class QTimer;

// The package browser's main window: a fixed-size frame around the embedded
// browser, with the navigation panel, menus, toolbar, address row, search
// box, banners and status bar.
class frmMain : public QMainWindow, public Ui::frmMain
{
    Q_OBJECT
public:
    // `browser` replaces the web engine (tests); by default the window makes
    // its own over Qt WebEngine, serving the program folder's pages.
    explicit frmMain(std::unique_ptr<BrowserControl> browser = {}, QWidget *parent = nullptr);
    ~frmMain() override;

    // Layout switches, also applied by the Options dialog while running.
    void ApplyCompactMode(bool on);
    void ApplyAddressBar(bool shown);

    BrowserControl *WebBrowser1 = nullptr;
    QLabel *Panel1 = nullptr; // status bar panel 1: copyright line
    QLabel *Panel2 = nullptr; // status bar panel 2: clock
    QTimer *Timer1 = nullptr; // clock, at each change of the minute
    QTimer *Timer2 = nullptr; // banner rotation, one minute
    QTimer *Timer3 = nullptr; // address refresh, 50 ms after the address or the box's text changes
    QTimer *FontTimer1 = nullptr; // text size Medium, once, 50 ms after load
    FindBar *findBar = nullptr;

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

public slots:
    void lblnav1_Click();
    void lblnav2_Click();
    void lblnav5_Click();
    void lblnav8_Click();
    void mnuSec1_Click();
    void mnuSec2_Click();
    void mnuSec5_Click();
    void mnuSoftware_Click();

    void mnuBack_Click();
    void mnuForward_Click();
    void mnuStop_Click();
    void mnuRefresh_Click();
    void mnuHome_Click();

    void mnuNBW_Click();
    void mnuTovws_Click();
    void mnuTOVWeb_Click();
    void mnuTovAff_Click();
    void mnuEmailSup_Click();
    void mnuGsg_Click();
    void mnuTaF_Click();
    void Ad1_Click();
    void Ad2_Click();
    void Ad3_Click();
    void Image1_Click();

    void mnuExit_Click();
    void Toolbar1_ButtonClick(QAction *button);

    void Timer1_Timer();
    void Timer2_Timer();

    void mnuPrint_Click();
    void mnuPrintSetup_Click();
    void mnuFind_Click();
    void mnuLargest_Click();
    void mnuLarger_Click();
    void mnuMedium_Click();
    void mnuSmaller_Click();
    void mnuSmallest_Click();
    void FontTimer1_Timer();

    void UrlBox_GotFocus();
    void UrlBox_LostFocus();
    void UrlGo_Click();
    void SearchTerms_GotFocus();
    void SearchTerms_LostFocus();
    void SearchGo_Click();
    void Timer3_Timer();

    // Openers: options and bookmarks
    void mnuPrefs_Click();
    void mnuTE_Click();
    void lblnav3_Click();
    void mnuSec3_Click();

    // Openers: about, terms, readme, system information, update
    void mnuAbout_Click();
    void mnuContents_Click();
    void lblnav4_Click();
    void mnuSec4_Click();
    void lblnav6_Click();
    void mnuSec6_Click();
    void mnuToU_Click();
    void mnuSysInfo_Click();
    void lblnav7_Click();
    void mnuSec7_Click();
    void mnuUpdate_Click();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Form_Load();
    void setupControls();
    void setupKeyboardAndNames();
    void connectHandlers();
    void connectInfoWindowOpeners();
    void openReadme();
    void openTermsOfUse();
    void openUpdate();
    void setOuterHeight(int twips);
    void showPage(const QString &file);
    void endProgram();
    void setTextSize(QAction *chosen, int level);
    void refreshAddressSoon();

    std::unique_ptr<BrowserControl> m_browser;
    bool m_centred = false;
    bool m_refreshEnabled = true; // Timer3's switch: off while UrlBox has the focus
    bool m_writingAddress = false;
};
