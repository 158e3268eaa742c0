/*
 * Builds the fixed-size main window around a browser control and ties menus, toolbar, navigation
 * labels, banners and the smaller dialogs to it. Construction runs in a set order: form, browser,
 * controls, signal connections, then Form_Load, which applies the stored settings and loads the
 * first page. Afterwards four timers drive the clock, the banner rotation, the address box and the
 * initial text size. The address box is shared between the user and the browser: m_refreshEnabled
 * pauses the refresh while the user edits, and m_writingAddress marks the program's own writes.
 */
#include "frmMain.h"

#include "BrowserControl.h"
#include "FindBar.h"
#include "FormLook.h"
#include "LinkLook.h"
#include "MainWindowLogic.h"
#include "OpenLink.h"
#include "ProductAddresses.h"
#include "ProgramFolder.h"
#include "SettingsStore.h"
#include "SharpPicture.h"
#include "Twips.h"
#include "WebBrowserControl.h"
#include "frmBookmarks.h"
#include "frmOptions.h"
#include "frmAbout.h"
#include "frmReadme.h"
#include "frmSystemInfo.h"
#include "frmTermsOfUse.h"
#include "frmUpdate.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <iterator>
#include <utility>

using corvane::twipsToPixels;
using namespace MainWindowLogic;

namespace {

const QString caption = QStringLiteral("Corvane eBook Package v3.2.1 - ") + corvane::addresses::vendorHost;
const QString copyrightLine = QStringLiteral("Copyright \u00A9 2004-2026 Corvane. All rights reserved.");

// Browser geometry in twips for the two address-row states.
constexpr int browserTopWithRow = 1320;
constexpr int browserHeightWithRow = 6255;
constexpr int browserTopWithoutRow = 900;
constexpr int browserHeightWithoutRow = 6660;
constexpr int browserLeft = 2640;
constexpr int browserWidth = 8595;
// Applies until a stored setting picks one of the two states above. It ends at 1320 + 6240 = 7560
// twips, the same bottom edge as 900 + 6660; the state with the row ends at 1320 + 6255 = 7575.
constexpr int browserDesignedHeight = 6240;

constexpr int clockMaxWait = 10000; // ms
constexpr int addressRefreshDelay = 50; // ms
constexpr int fontAlignDelay = 50; // ms
// The level mnuMedium_Click also passes, on a scale from 0 (smallest) to 4 (largest).
constexpr int mediumTextSize = 2;

} // namespace

// The pictures are compiled into the static core library; this pulls them in.
static void initResources()
{
    // Q_INIT_RESOURCE does not work inside a namespace, so this function stands outside the
    // unnamed one above.
    Q_INIT_RESOURCE(packview);
}

// The caller may pass its own browser control; null means the built-in one. That one is created
// after setupUi because it needs centralwidget and the program folder. Form_Load must come last,
// since it uses the timers, panels and browser made by setupControls and relies on the handlers
// already being connected.
frmMain::frmMain(std::unique_ptr<BrowserControl> browser, QWidget *parent)
    : QMainWindow(parent)
    , m_browser(std::move(browser))
{
    initResources();
    setupUi(this);
    if (!m_browser)
        m_browser = std::make_unique<WebBrowserControl>(corvane::programFolder(), centralwidget);
    // A plain pointer for everyday use; m_browser keeps the ownership.
    WebBrowser1 = m_browser.get();
    setupControls();
    setupKeyboardAndNames();
    connectHandlers();
    Form_Load();
}

frmMain::~frmMain() = default;

void frmMain::setupControls()
{
    setWindowTitle(caption);
    // Maximise is not among the hints, so the title bar offers only minimise and close, in keeping
    // with the fixed width and height set below.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    QWidget *view = WebBrowser1->widget();
    view->setParent(centralwidget);
    view->setObjectName(QStringLiteral("WebBrowser1"));
    view->setGeometry(corvane::twipsRect(browserLeft, browserTopWithRow, browserWidth, browserDesignedHeight));
    // Changing a widget's parent hides it, so it has to be shown again explicitly.
    view->show();
    // Pictures from their @2x twins on a 2x screen.
    corvane::setSharpPicture(Image1, QStringLiteral(":/images/store.png"));
    corvane::setSharpPicture(Ad1, QStringLiteral(":/images/ad1.png"));
    corvane::setSharpPicture(Ad2, QStringLiteral(":/images/ad2.png"));
    corvane::setSharpPicture(Ad3, QStringLiteral(":/images/ad3.png"));
    // Banners and the focus target stay on top of the browser as designed.
    Ad1->raise();
    Ad2->raise();
    Ad3->raise();

    // "Google Search" is captioned in grey text that stays legible: #696969
    // on the usual #efefef window colour is 4.8:1 (Windows' GrayText #6d6d6d
    // would fall just short of 4.5:1 there).
    QPalette greyCaption = Frame3->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        greyCaption.setColor(group, QPalette::WindowText, QColor(0x69, 0x69, 0x69));
    Frame3->setPalette(greyCaption);

    // The placeholder: an empty space at the toolbar's left end.
    auto *placeholder = new QWidget(Toolbar1);
    placeholder->setObjectName(QStringLiteral("tbPH1"));
    placeholder->setFixedWidth(8);
    Toolbar1->insertWidget(tbBack, placeholder);
    // The cast gives null when tbFont has no tool button on the toolbar; the drop-down is then
    // left out.
    if (auto *fontButton = qobject_cast<QToolButton *>(Toolbar1->widgetForAction(tbFont))) {
        auto *sizes = new QMenu(fontButton);
        sizes->setObjectName(QStringLiteral("tbFontMenu"));
        // The same items as View > Font Size: a choice applies that size.
        sizes->addActions({mnuLargest, mnuLarger, mnuMedium, mnuSmaller, mnuSmallest});
        fontButton->setMenu(sizes);
        // The arrow opens this menu, while a press on the button itself still triggers tbFont and
        // reaches Toolbar1_ButtonClick, which pops up mnuFontSize.
        fontButton->setPopupMode(QToolButton::MenuButtonPopup);
    }
    Toolbar1->setGeometry(0, 0, twipsToPixels(designedWidth - frameWidthAllowance), twipsToPixels(750));

    StatusBar1->setFixedHeight(twipsToPixels(315));
    Panel1 = new QLabel(StatusBar1);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // Plain text keeps Qt from reading anything in the label as markup.
    Panel1->setTextFormat(Qt::PlainText);
    Panel1->setMinimumWidth(twipsToPixels(6000));
    Panel2 = new QLabel(StatusBar1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setTextFormat(Qt::PlainText);
    Panel2->setFixedWidth(twipsToPixels(1220));
    // The stretch of 1 gives this panel all the width that the fixed-width clock at the right
    // leaves over.
    StatusBar1->addWidget(Panel1, 1);
    StatusBar1->addPermanentWidget(Panel2);

    // The clock wakes when the minute it shows changes, and at least every ten
    // seconds so a changed system clock shows soon, rather than polling ten
    // times a second: every wake-up of a web-engine program's main thread
    // costs about half a millisecond of CPU.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    // A coarse timer may be about 5% off, which is half a second on a ten-second wait, so the
    // shown minute could change noticeably late.
    Timer1->setTimerType(Qt::PreciseTimer);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    // The banners change once a minute. This is the only repeating timer here; the others are
    // single-shot and have to be started again for each run.
    Timer2->setInterval(60000);
    // The address refresh runs once, 50 ms after the browser's address or the
    // box's text changes, instead of twenty times a second.
    Timer3 = new QTimer(this);
    Timer3->setObjectName(QStringLiteral("Timer3"));
    Timer3->setSingleShot(true);
    Timer3->setTimerType(Qt::PreciseTimer);
    Timer3->setInterval(addressRefreshDelay);
    FontTimer1 = new QTimer(this);
    FontTimer1->setObjectName(QStringLiteral("FontTimer1"));
    FontTimer1->setSingleShot(true);
    FontTimer1->setInterval(fontAlignDelay);

    findBar = new FindBar(WebBrowser1, centralwidget);
    mnuFind->setShortcut(QKeySequence::Find);

    setFixedWidth(twipsToPixels(designedWidth - frameWidthAllowance));
    setOuterHeight(designedHeight);
}

void frmMain::setupKeyboardAndNames()
{
    // Toolbar buttons say what they do; their captions are short.
    const std::pair<QAction *, const char *> toolbarNames[] = {
        {tbBack, QT_TR_NOOP("Go back")},
        {tbForward, QT_TR_NOOP("Go forward")},
        {tbStop, QT_TR_NOOP("Stop loading")},
        {tbRefresh, QT_TR_NOOP("Refresh page")},
        {tbHome, QT_TR_NOOP("Home: Main Page")},
        {tbPrint, QT_TR_NOOP("Print page")},
        {tbFont, QT_TR_NOOP("Font size")},
        {tbFind, QT_TR_NOOP("Find on this page")},
        {tbBookmarks, QT_TR_NOOP("Open bookmarks window")},
        {tbHelp, QT_TR_NOOP("Help contents")},
        {tbAbout, QT_TR_NOOP("About Corvane eBook Package")},
        {tbExit, QT_TR_NOOP("Exit")},
    };
    // An action without a widget on the toolbar is skipped.
    for (const auto &[action, name] : toolbarNames)
        if (QWidget *button = Toolbar1->widgetForAction(action))
            button->setAccessibleName(tr(name));
    // Qt's own overflow button can be reached only through its internal object name; if the search
    // finds nothing, the button just keeps its default name.
    if (auto *more = Toolbar1->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button")))
        more->setAccessibleName(tr("More toolbar buttons"));

    // The toolbar takes no focus; every button has its menu twin. The focus
    // target is set by the program only, never by Tab.
    Command1->setFocusPolicy(Qt::NoFocus);
    // Tab runs down the navigation panel, then the address row, the page,
    // the find bar, the search box and the banner.
    QWidget *chain[] = {lblnav1, lblnav2, lblnav8, lblnav3, lblnav4, lblnav5, lblnav6, lblnav7, Image1,
                        UrlBox, UrlGo, WebBrowser1->widget(), findBar->findText, findBar->findPrevious,
                        findBar->findNext, findBar->closeButton, SearchTerms, SearchGo, Ad1, Ad2, Ad3};
    // Each call links one pair, and the pairs must be linked from front to back for the chain to
    // hold: 21 widgets take 20 calls.
    for (size_t i = 1; i < std::size(chain); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

void frmMain::connectHandlers()
{
    const auto onClick = [this](ClickLabel *label, void (frmMain::*handler)()) {
        connect(label, &ClickLabel::clicked, this, handler);
    };
    onClick(lblnav1, &frmMain::lblnav1_Click);
    onClick(lblnav2, &frmMain::lblnav2_Click);
    onClick(lblnav5, &frmMain::lblnav5_Click);
    onClick(lblnav8, &frmMain::lblnav8_Click);
    onClick(Ad1, &frmMain::Ad1_Click);
    onClick(Ad2, &frmMain::Ad2_Click);
    onClick(Ad3, &frmMain::Ad3_Click);
    onClick(Image1, &frmMain::Image1_Click);

    const auto onTrigger = [this](QAction *item, void (frmMain::*handler)()) {
        connect(item, &QAction::triggered, this, handler);
    };
    onTrigger(mnuSec1, &frmMain::mnuSec1_Click);
    onTrigger(mnuSec2, &frmMain::mnuSec2_Click);
    onTrigger(mnuSec5, &frmMain::mnuSec5_Click);
    onTrigger(mnuSoftware, &frmMain::mnuSoftware_Click);
    onTrigger(mnuBack, &frmMain::mnuBack_Click);
    onTrigger(mnuForward, &frmMain::mnuForward_Click);
    onTrigger(mnuStop, &frmMain::mnuStop_Click);
    onTrigger(mnuRefresh, &frmMain::mnuRefresh_Click);
    onTrigger(mnuHome, &frmMain::mnuHome_Click);
    onTrigger(mnuNBW, &frmMain::mnuNBW_Click);
    onTrigger(mnuTovws, &frmMain::mnuTovws_Click);
    onTrigger(mnuTOVWeb, &frmMain::mnuTOVWeb_Click);
    onTrigger(mnuTovAff, &frmMain::mnuTovAff_Click);
    onTrigger(mnuEmailSup, &frmMain::mnuEmailSup_Click);
    onTrigger(mnuGsg, &frmMain::mnuGsg_Click);
    onTrigger(mnuTaF, &frmMain::mnuTaF_Click);
    onTrigger(mnuExit, &frmMain::mnuExit_Click);

    connect(Toolbar1, &QToolBar::actionTriggered, this, &frmMain::Toolbar1_ButtonClick);
    connect(Timer1, &QTimer::timeout, this, &frmMain::Timer1_Timer);
    connect(Timer2, &QTimer::timeout, this, &frmMain::Timer2_Timer);

    // Openers: options and bookmarks
    onClick(lblnav3, &frmMain::lblnav3_Click);
    onTrigger(mnuSec3, &frmMain::mnuSec3_Click);
    onTrigger(mnuTE, &frmMain::mnuTE_Click);
    onTrigger(mnuPrefs, &frmMain::mnuPrefs_Click);

    onTrigger(mnuPrint, &frmMain::mnuPrint_Click);
    onTrigger(mnuPrintSetup, &frmMain::mnuPrintSetup_Click);
    onTrigger(mnuFind, &frmMain::mnuFind_Click);
    onTrigger(mnuLargest, &frmMain::mnuLargest_Click);
    onTrigger(mnuLarger, &frmMain::mnuLarger_Click);
    onTrigger(mnuMedium, &frmMain::mnuMedium_Click);
    onTrigger(mnuSmaller, &frmMain::mnuSmaller_Click);
    onTrigger(mnuSmallest, &frmMain::mnuSmallest_Click);
    connect(FontTimer1, &QTimer::timeout, this, &frmMain::FontTimer1_Timer);

    // A line edit has no signal for gaining focus, so both boxes are watched through eventFilter.
    UrlBox->installEventFilter(this);
    SearchTerms->installEventFilter(this);
    connect(UrlGo, &QPushButton::clicked, this, &frmMain::UrlGo_Click);
    // Enter has to be connected here because a default button answers that key only in a dialog;
    // the setDefault calls in the focus handlers do not make it work in this window.
    connect(UrlBox, &QLineEdit::returnPressed, this, &frmMain::UrlGo_Click);
    connect(SearchGo, &QPushButton::clicked, this, &frmMain::SearchGo_Click);
    connect(SearchTerms, &QLineEdit::returnPressed, this, &frmMain::SearchGo_Click);
    connect(Timer3, &QTimer::timeout, this, &frmMain::Timer3_Timer);
    // Set before Form_Load navigates, so the very first page already reports its address. The find
    // bar is told as well, as its search belonged to the previous page.
    WebBrowser1->setAddressChangedHandler([this] {
        refreshAddressSoon();
        findBar->pageChanged();
    });
    // Text that another part of the program writes lasts 50 ms, as it would
    // until the next tick of a polling refresh.
    connect(UrlBox, &QLineEdit::textChanged, this, [this] {
        // The flag leaves out the refresh's own write, and the focus test leaves out the user's
        // typing; any other change of the text arms the refresh.
        if (!m_writingAddress && focusWidget() != UrlBox)
            refreshAddressSoon();
    });
    // A cancelled press on GO lets the refresh catch up.
    connect(UrlGo, &QPushButton::released, this, &frmMain::refreshAddressSoon);

    connectInfoWindowOpeners();
}

void frmMain::Form_Load()
{
    const QString urlBox = SettingsStore::GetSetting(SettingsStore::UrlBox);
    const QString newSearchWin = SettingsStore::GetSetting(SettingsStore::NewSearchWin);
    const QString compactMode = SettingsStore::GetSetting(SettingsStore::CompactMode);

    // Started before the settings are read, because ApplyCompactMode(true) stops it again.
    // Starting it afterwards would bring the banners back in compact mode.
    Timer2->start();

    switch (SettingsStore::readSwitch(compactMode)) {
    case SettingsStore::Switch::Off: ApplyCompactMode(false); break;
    case SettingsStore::Switch::On: ApplyCompactMode(true); break;
    case SettingsStore::Switch::Other: break; // designed state
    }
    // The label carries the stored search setting as text, and SearchGo_Click reads it from there
    // at each search.
    SNum->setText(newSearchWin);
    switch (SettingsStore::readSwitch(urlBox)) {
    case SettingsStore::Switch::On: ApplyAddressBar(true); break;
    case SettingsStore::Switch::Off: ApplyAddressBar(false); break;
    case SettingsStore::Switch::Other: break; // designed state
    }

    WebBrowser1->Navigate(corvane::programFile(mainPageFile));
    // Called directly to fill the clock at once; the call also arms Timer1, which nothing else
    // starts.
    Timer1_Timer();
    Panel1->setText(copyrightLine);
    for (QLabel *label : {lblnav1, lblnav2, lblnav3, lblnav4, lblnav5, lblnav6, lblnav7, lblnav8})
        corvane::StyleLinkLabel(label);
    // Start on the invisible focus target, so no text box holds the focus.
    Command1->setFocus();
    FontTimer1->start();
    refreshAddressSoon();
}

void frmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Show events also arrive when the window is restored or shown again; centring then would undo
    // a position the user has chosen.
    if (m_centred)
        return;
    m_centred = true;
    corvane::centreOnScreen(this, screen());
}

void frmMain::setOuterHeight(int twips)
{
    // The designed area below the menu bar, plus Qt's own menu bar.
    setFixedHeight(twipsToPixels(twips - frameHeightAllowance) + menuBar()->sizeHint().height());
}

// The inverse of setOuterHeight, at 15 twips to the pixel: 400 pixels below the menu bar give 6000
// twips plus the frame allowance. Since the window height is in whole pixels, a height that is no
// multiple of 15 after the allowance can come back slightly changed.
int frmMain::outerHeightTwips() const
{
    return (height() - menuBar()->sizeHint().height()) * 15 + frameHeightAllowance;
}

void frmMain::ApplyCompactMode(bool on)
{
    if (on) {
        setOuterHeight(compactHeight);
        // A braced list in a range-based for needs one common element type, hence the casts from
        // the different widget classes.
        for (QWidget *control : {static_cast<QWidget *>(Ad1), static_cast<QWidget *>(Ad2),
                                 static_cast<QWidget *>(Ad3), static_cast<QWidget *>(Frame3),
                                 static_cast<QWidget *>(SearchGo)})
            control->setVisible(false);
        // A running rotation could make a banner visible again in the shortened window.
        Timer2->stop();
    } else {
        setOuterHeight(fullHeight);
        // Compact mode has hidden all three banners, so on the way back the rotation begins again
        // from the first one.
        Ad1->setVisible(true);
        Frame3->setVisible(true);
        SearchGo->setVisible(true);
        // Starting a timer that already runs restarts its interval, so the next change of banner
        // is a full minute away.
        Timer2->start();
    }
}

// Shows or hides the address row and lets the browser take its space. Without the row the view
// starts 1320 - 900 = 420 twips higher, 28 pixels at 15 twips each, and is 6660 - 6255 = 405 twips
// taller. Its left edge and width are kept as they are.
void frmMain::ApplyAddressBar(bool shown)
{
    Label1->setVisible(shown);
    UrlBox->setVisible(shown);
    UrlGo->setVisible(shown);
    QWidget *view = WebBrowser1->widget();
    const int height = shown ? browserHeightWithRow : browserHeightWithoutRow;
    const int top = shown ? browserTopWithRow : browserTopWithoutRow;
    view->setGeometry(view->x(), twipsToPixels(top), view->width(), twipsToPixels(height));
}

// Shared by the navigation labels and their menu twins. The focus moves to Command1 whatever
// Navigate returns, whereas the toolbar buttons move it only when the browser accepted the
// command.
void frmMain::showPage(const QString &file)
{
    WebBrowser1->Navigate(corvane::programFile(file));
    Command1->setFocus();
}

void frmMain::lblnav1_Click() { showPage(mainPageFile); }
void frmMain::lblnav2_Click() { showPage(ebookDownloadsFile); }
void frmMain::lblnav5_Click() { showPage(resellingFile); }
void frmMain::lblnav8_Click() { showPage(softwareDownloadsFile); }
void frmMain::mnuSec1_Click() { showPage(mainPageFile); }
void frmMain::mnuSec2_Click() { showPage(ebookDownloadsFile); }
void frmMain::mnuSec5_Click() { showPage(resellingFile); }
void frmMain::mnuSoftware_Click() { showPage(softwareDownloadsFile); }

void frmMain::mnuBack_Click() { WebBrowser1->GoBack(); }
void frmMain::mnuForward_Click() { WebBrowser1->GoForward(); }
void frmMain::mnuStop_Click() { WebBrowser1->Stop(); }
void frmMain::mnuRefresh_Click() { WebBrowser1->Refresh(); }
// Unlike lblnav1_Click, this leaves the focus where it is.
void frmMain::mnuHome_Click() { WebBrowser1->Navigate(corvane::programFile(mainPageFile)); }

void frmMain::mnuNBW_Click() { corvane::OpenLink(this, QStringLiteral("about:blank")); }
void frmMain::mnuTovws_Click() { corvane::OpenLink(this, corvane::addresses::vendorPage(QStringLiteral("/"))); }
void frmMain::mnuTOVWeb_Click() { mnuTovws_Click(); }
void frmMain::mnuTovAff_Click() { corvane::OpenLink(this, corvane::addresses::vendorPage(corvane::addresses::pathAffiliates)); }
void frmMain::mnuEmailSup_Click() { corvane::OpenLink(this, corvane::addresses::vendorPage(corvane::addresses::pathContact)); }
void frmMain::mnuGsg_Click() { corvane::OpenLink(this, corvane::addresses::vendorPage(corvane::addresses::pathGettingStarted)); }
void frmMain::mnuTaF_Click() { corvane::OpenLink(this, corvane::addresses::vendorPage(corvane::addresses::pathTellAFriend)); }
void frmMain::Ad1_Click() { corvane::OpenLink(this, corvane::addresses::affiliateLink(QStringLiteral("aequalizer"))); }
void frmMain::Ad2_Click() { corvane::OpenLink(this, corvane::addresses::affiliateLink(QStringLiteral("expresspro"))); }
void frmMain::Ad3_Click() { corvane::OpenLink(this, corvane::addresses::affiliateLink(QStringLiteral("123sale"))); }
void frmMain::Image1_Click() { corvane::OpenLink(this, corvane::addresses::ebookStore); }

void frmMain::mnuExit_Click() { endProgram(); }

// The call returns to its caller: exit only tells the event loops to stop, so code after it in a
// handler still runs.
void frmMain::endProgram()
{
    // Leaves every running event loop, modal ones included; nothing is saved.
    QCoreApplication::exit(0);
}

// Chooses the action by the button's object name, so renaming a toolbar action in the form without
// changing the text here leaves its button dead. A name that matches no branch is ignored.
void frmMain::Toolbar1_ButtonClick(QAction *button)
{
    const QString key = button->objectName();
    if (key == QLatin1String("tbBack")) {
        if (WebBrowser1->GoBack())
            Command1->setFocus();
    } else if (key == QLatin1String("tbForward")) {
        if (WebBrowser1->GoForward())
            Command1->setFocus();
    } else if (key == QLatin1String("tbStop")) {
        if (WebBrowser1->Stop())
            Command1->setFocus();
    } else if (key == QLatin1String("tbRefresh")) {
        if (WebBrowser1->Refresh())
            Command1->setFocus();
    } else if (key == QLatin1String("tbHome")) {
        if (WebBrowser1->Navigate(corvane::programFile(mainPageFile))) {
            // This text stands only briefly. Either the box's textChanged handler or the loss of
            // focus arms the refresh, which then writes the text for the browser's current
            // address.
            UrlBox->setText(QStringLiteral("Introduction"));
            Command1->setFocus();
        }
    } else if (key == QLatin1String("tbPrint")) {
        if (WebBrowser1->Print())
            Command1->setFocus();
    } else if (key == QLatin1String("tbFind")) {
        // The typing goes to the find bar, so the focus stays there.
        findBar->open();
    } else if (key == QLatin1String("tbBookmarks")) {
        mnuTE_Click();
    } else if (key == QLatin1String("tbFont")) {
        // Blocks until the menu closes, with or without a choice; only then does the focus move.
        mnuFontSize->exec(QCursor::pos());
        Command1->setFocus();
    } else if (key == QLatin1String("tbAbout")) {
        mnuAbout_Click();
    } else if (key == QLatin1String("tbHelp")) {
        mnuContents_Click();
    } else if (key == QLatin1String("tbExit")) {
        endProgram();
    }
}

void frmMain::Timer1_Timer()
{
    const QTime now = QTime::currentTime();
    Panel2->setText(clockText(now));
    // The result lies between 1 and 60000, so the timer never gets a zero wait. At 57.250 seconds
    // past the minute it is 60000 - 57250 = 2750 ms and is used as it is; at 20 seconds it is
    // 40000 and gets capped to 10000.
    const int toNextMinute = 60000 - (now.second() * 1000 + now.msec());
    Timer1->start(std::min(toNextMinute, clockMaxWait));
}

void frmMain::Timer2_Timer()
{
    // isVisibleTo asks whether a banner would show if the window did, so the rotation reads the
    // right state even while the window itself is hidden.
    const Banners next = rotateBanners({Ad1->isVisibleTo(this), Ad2->isVisibleTo(this), Ad3->isVisibleTo(this)});
    Ad1->setVisible(next.ad1);
    Ad2->setVisible(next.ad2);
    Ad3->setVisible(next.ad3);
}

void frmMain::mnuPrint_Click() { WebBrowser1->Print(); }
void frmMain::mnuPrintSetup_Click() { WebBrowser1->PageSetup(); }
void frmMain::mnuFind_Click() { findBar->open(); }

void frmMain::mnuLargest_Click() { setTextSize(mnuLargest, 4); }
void frmMain::mnuLarger_Click() { setTextSize(mnuLarger, 3); }
void frmMain::mnuMedium_Click() { setTextSize(mnuMedium, 2); }
void frmMain::mnuSmaller_Click() { setTextSize(mnuSmaller, 1); }
void frmMain::mnuSmallest_Click() { setTextSize(mnuSmallest, 0); }

void frmMain::setTextSize(QAction *chosen, int level)
{
    // The mark moves whether or not the browser takes the size; choosing the
    // ticked item again keeps its mark.
    for (QAction *item : {mnuLargest, mnuLarger, mnuMedium, mnuSmaller, mnuSmallest})
        item->setChecked(item == chosen);
    WebBrowser1->SetZoomLevel(level);
}

void frmMain::FontTimer1_Timer()
{
    FontTimer1->stop();
    // Goes straight to the browser and leaves the tick marks in the menu alone, unlike
    // setTextSize.
    WebBrowser1->SetZoomLevel(mediumTextSize);
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        // Switching to another program or opening a context menu is no
        // change of focus inside the window.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // After switching to another program and back in the middle of an address, the refresh is
        // therefore still paused and the default button unchanged.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            const bool in = event->type() == QEvent::FocusIn;
            if (watched == UrlBox)
                in ? UrlBox_GotFocus() : UrlBox_LostFocus();
            else if (watched == SearchTerms)
                in ? SearchTerms_GotFocus() : SearchTerms_LostFocus();
        }
    }
    // The handlers above only look at the event; the box must still receive it, or it would not
    // take or give up its caret.
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::UrlBox_GotFocus()
{
    // Disabled before anything else, so that neither a pending refresh nor the textChanged signal
    // from clear() below can write over what the user is about to type.
    m_refreshEnabled = false;
    Timer3->stop();
    SearchGo->setDefault(false);
    UrlGo->setDefault(true);
    if (isAddressPlaceholder(UrlBox->text()))
        UrlBox->clear();
}

void frmMain::UrlBox_LostFocus()
{
    UrlGo->setDefault(false);
    // Must precede the next call, since refreshAddressSoon does nothing while the flag is false.
    m_refreshEnabled = true;
    refreshAddressSoon();
}

void frmMain::UrlGo_Click()
{
    // The typed text is still in the box here: Timer3_Timer holds back while the button is down,
    // and the refresh armed on release waits 50 ms, whereas the click follows the release at once.
    WebBrowser1->Navigate(UrlBox->text());
}

void frmMain::SearchTerms_GotFocus()
{
    UrlGo->setDefault(false);
    SearchGo->setDefault(true);
    // Only this exact prompt is cleared, so terms typed earlier survive a return to the box.
    if (SearchTerms->text() == QLatin1String("search terms..."))
        SearchTerms->clear();
}

void frmMain::SearchTerms_LostFocus()
{
    SearchGo->setDefault(false);
}

void frmMain::SearchGo_Click()
{
    const QString address = searchAddress(SearchTerms->text());
    // The mode is taken from the label at every search, so a change to its text counts from the
    // next one.
    switch (searchMode(SNum->text())) {
    case SearchMode::NewWindow: corvane::OpenLink(this, address); break;
    case SearchMode::MainBrowser: WebBrowser1->Navigate(address); break;
    case SearchMode::Nothing: break;
    }
}

void frmMain::refreshAddressSoon()
{
    // A timer already running is not restarted, so a stream of changes cannot keep putting the
    // refresh off: changes at 0, 20 and 40 ms lead to one refresh at about 50 ms.
    if (m_refreshEnabled && !Timer3->isActive())
        Timer3->start();
}

void frmMain::Timer3_Timer()
{
    // Not while the user edits the box, nor between the press and the click
    // of GO, which would lose the typed address.
    if (!m_refreshEnabled || focusWidget() == UrlBox || UrlGo->isDown())
        return;
    // Read when the timer fires, so several changes in a row end with the latest address.
    const QString address = WebBrowser1->LocationURL();
    if (address.isEmpty())
        return; // no address yet: the box keeps its text
    const QString text = addressBoxText(address);
    // Skipping an equal text leaves the box's cursor and selection undisturbed.
    if (UrlBox->text() == text)
        return;
    // textChanged is delivered during setText, so the flag need only cover that one call. Without
    // it every write would arm one more refresh, which would then end at the comparison above.
    m_writingAddress = true;
    UrlBox->setText(text);
    m_writingAddress = false;
}

// Openers: options and bookmarks
void frmMain::mnuPrefs_Click()
{
    // Lives on the stack: exec returns when the dialog closes, and the dialog is destroyed right
    // after. It gets a reference to this window, which therefore outlives it.
    frmOptions options(*this);
    options.exec();
}

void frmMain::mnuTE_Click()
{
    // The reference lets a chosen title open its site in this window's browser when the stored
    // setting says so.
    frmBookmarks bookmarks(*this);
    bookmarks.exec();
}

void frmMain::lblnav3_Click() { mnuTE_Click(); }
void frmMain::mnuSec3_Click() { mnuTE_Click(); }

// Openers: about, terms, readme, system information, update

void frmMain::connectInfoWindowOpeners()
{
    // Each of the readme, terms and update windows can be opened from a navigation label and from
    // menu items, and all of these routes end in one shared opener.
    connect(lblnav4, &ClickLabel::clicked, this, &frmMain::lblnav4_Click);
    connect(lblnav6, &ClickLabel::clicked, this, &frmMain::lblnav6_Click);
    connect(lblnav7, &ClickLabel::clicked, this, &frmMain::lblnav7_Click);
    connect(mnuSec4, &QAction::triggered, this, &frmMain::mnuSec4_Click);
    connect(mnuSec6, &QAction::triggered, this, &frmMain::mnuSec6_Click);
    connect(mnuSec7, &QAction::triggered, this, &frmMain::mnuSec7_Click);
    connect(mnuContents, &QAction::triggered, this, &frmMain::mnuContents_Click);
    connect(mnuToU, &QAction::triggered, this, &frmMain::mnuToU_Click);
    connect(mnuUpdate, &QAction::triggered, this, &frmMain::mnuUpdate_Click);
    connect(mnuSysInfo, &QAction::triggered, this, &frmMain::mnuSysInfo_Click);
    connect(mnuAbout, &QAction::triggered, this, &frmMain::mnuAbout_Click);
}

void frmMain::openReadme()
{
    // A new dialog is built for each opening, so nothing of its state carries over to the next.
    frmReadme form(this);
    form.exec();
}

void frmMain::openTermsOfUse()
{
    frmTermsOfUse form(this);
    form.exec();
}

void frmMain::openUpdate()
{
    frmUpdate form(this);
    // Has to be set before exec, which does not return until the window is closed; set later, it
    // would miss the Download click.
    form.download = downloadInstaller;
    form.exec();
}

void frmMain::mnuAbout_Click()
{
    frmAbout form(this);
    // Passed on in the same way as in openUpdate, and likewise before exec.
    form.download = downloadInstaller;
    form.exec();
}

void frmMain::mnuSysInfo_Click()
{
    frmSystemInfo form(this);
    form.exec();
}

void frmMain::mnuContents_Click() { openReadme(); }
void frmMain::lblnav4_Click() { openReadme(); }
void frmMain::mnuSec4_Click() { openReadme(); }
void frmMain::lblnav6_Click() { openTermsOfUse(); }
void frmMain::mnuSec6_Click() { openTermsOfUse(); }
void frmMain::mnuToU_Click() { openTermsOfUse(); }
void frmMain::lblnav7_Click() { openUpdate(); }
void frmMain::mnuSec7_Click() { openUpdate(); }
void frmMain::mnuUpdate_Click() { openUpdate(); }
