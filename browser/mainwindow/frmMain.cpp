#include "frmMain.h"

#include "AddressRow.h"
#include "BrowserControl.h"
#include "Commands.h"
#include "DownloadHandler.h"
#include "FindBar.h"
#include "FormLook.h"
#include "LinkLook.h"
#include "MainWindowLogic.h"
#include "OnScreen.h"
#include "ReaderLauncher.h"
#include "SearchAnswer.h"
#include "SearchPage.h"
#include "ProductAddresses.h"
#include "ProgramFolder.h"
#include "ScreenFit.h"
#include "SettingsStore.h"
#include "SharpPicture.h"
#include "StatusLine.h"
#include "StartupMarks.h"
#include "Twips.h"
#include "Version.h"
#include "WebBrowserControl.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QMenu>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <iterator>
#include <utility>

using corvane::twipsToPixels;
using namespace MainWindowLogic;

namespace {

const QString caption = QStringLiteral("Corvane eBook Package v" PACKVIEW_VERSION " - ") + corvane::addresses::vendorHost;

// Browser geometry in twips for the two address-row states.
constexpr int browserTopWithRow = 1320;
constexpr int browserHeightWithRow = 6255;
constexpr int browserTopWithoutRow = 900;
constexpr int browserHeightWithoutRow = 6660;
constexpr int browserLeft = 2640;
constexpr int browserWidth = 8595;
constexpr int browserDesignedHeight = 6240;

constexpr int statusMessageTime = 10000; // ms
constexpr int fontAlignDelay = 50; // ms
constexpr int mediumTextSize = 2;

} // namespace

// The pictures are compiled into the static core library; this pulls them in.
static void initResources()
{
    Q_INIT_RESOURCE(packview);
}

frmMain::frmMain(std::unique_ptr<BrowserControl> browser, QWidget *parent)
    : QMainWindow(parent)
    , m_browser(std::move(browser))
{
    initResources();
    if (!m_browser) {
        m_browser = std::make_unique<WebBrowserControl>(corvane::programFolder(), this);
        StartupMarks::mark("web view made");
        // Asked for before the form is built: the engine's page process
        // starts on it while the window is set up (Form_Load then keeps it).
        m_browser->Navigate(corvane::programFile(mainPageFile));
        StartupMarks::mark("Main Page asked for");
    }
    setupUi(this);
    StartupMarks::mark("main form built");
    WebBrowser1 = m_browser.get();
    setupControls();
    StartupMarks::mark("controls set up");
    setupKeyboardAndNames();
    Commands::connectAll(*this);
    StartupMarks::mark("keys and commands");
    Form_Load();
    StartupMarks::mark("Form_Load");
}

frmMain::~frmMain() = default;

void frmMain::setupControls()
{
    setWindowTitle(caption);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    QWidget *view = WebBrowser1->widget();
    view->setParent(centralwidget);
    view->setObjectName(QStringLiteral("WebBrowser1"));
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

    // The search scopes are captioned in grey text that stays legible: #696969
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
    if (auto *fontButton = qobject_cast<QToolButton *>(Toolbar1->widgetForAction(tbFont))) {
        auto *sizes = new QMenu(fontButton);
        sizes->setObjectName(QStringLiteral("tbFontMenu"));
        // The same items as View > Font Size: a choice applies that size.
        sizes->addActions({mnuLargest, mnuLarger, mnuMedium, mnuSmaller, mnuSmallest});
        fontButton->setMenu(sizes);
        fontButton->setPopupMode(QToolButton::MenuButtonPopup);
    }
    Toolbar1->setGeometry(0, 0, twipsToPixels(designedWidth - frameWidthAllowance), twipsToPixels(750));

    // The status bar's panels and clock are its own.
    Panel1 = StatusBar1->Panel1;
    Panel2 = StatusBar1->Panel2;
    Timer1 = StatusBar1->Timer1;
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(60000);
    FontTimer1 = new QTimer(this);
    FontTimer1->setObjectName(QStringLiteral("FontTimer1"));
    FontTimer1->setSingleShot(true);
    FontTimer1->setInterval(fontAlignDelay);

    findBar = new FindBar(WebBrowser1, centralwidget);
    mnuFind->setShortcut(QKeySequence::Find);
    // The address refresh runs once, 50 ms after the browser's address or the
    // box's text changes, instead of twenty times a second.
    addressRow = new AddressRow({UrlBox, UrlGo, SearchTerms, SearchGo, SNum, SearchPackage, SearchWeb}, WebBrowser1, this);
    // The package search answers pack:/search; its books are read by packview's own workers.
    searchAnswer = new SearchAnswer(corvane::programFolder(),
                                    {corvane::programFile(QStringLiteral("packview")),
                                     {QString::fromLatin1(TextWorkers::workerSwitch)},
                                     std::max(1, QThread::idealThreadCount())},
                                    this);
    WebBrowser1->setPageAnswer(SearchPage::searchPath, searchAnswer,
                               [this](const QUrl &address, BrowserControl::PageReply reply) {
                                   searchAnswer->answer(address, std::move(reply));
                               });
    connect(searchAnswer, &SearchAnswer::statusMessage, StatusBar1, &StatusLine::showOrClear);
    connect(addressRow, &AddressRow::packageSearchRequested, this, [this](const QString &terms) {
        WebBrowser1->Navigate(SearchPage::searchAddress(terms).toString(QUrl::FullyEncoded));
    });
    readerLauncher = new ReaderLauncher(corvane::programFolder(), WebBrowser1, this);
    connect(addressRow, &AddressRow::statusMessage, this, [this](const QString &text) {
        StatusBar1->showMessage(text, statusMessageTime);
    });
    WebBrowser1->setStatusHandler([this](const QString &text) { StatusBar1->showMessage(text, statusMessageTime); });
    WebBrowser1->setNavigationStateHandler([this](BrowserControl::NavigationState state) {
        for (QAction *item : {tbBack, mnuBack})
            item->setEnabled(state.back);
        for (QAction *item : {tbForward, mnuForward})
            item->setEnabled(state.forward);
        for (QAction *item : {tbStop, mnuStop})
            item->setEnabled(state.loading);
    });
    WebBrowser1->setAddressChangedHandler([this] {
        addressRow->refreshSoon();
        findBar->pageChanged();
    });
    connect(Timer2, &QTimer::timeout, this, &frmMain::Timer2_Timer);
    connect(FontTimer1, &QTimer::timeout, this, &frmMain::FontTimer1_Timer);
    corvane::centreOnFirstShow(this);
    // The window manager tells the frame after showing: lay out and place again.
    connect(corvane::keepOnScreen(this), &corvane::OnScreen::frameChanged, this, [this] { m_fit->frameChanged(); });

    m_fit = std::make_unique<ScreenFit>(*this);
    m_fit->setPage(QRect(browserLeft, browserTopWithRow, browserWidth, browserDesignedHeight));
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
    for (const auto &[action, name] : toolbarNames)
        if (QWidget *button = Toolbar1->widgetForAction(action))
            button->setAccessibleName(tr(name));
    if (auto *more = Toolbar1->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button")))
        more->setAccessibleName(tr("More toolbar buttons"));

    // The toolbar takes no focus; every button has its menu twin. The focus
    // target is set by the program only, never by Tab.
    Command1->setFocusPolicy(Qt::NoFocus);
    // Tab runs down the navigation panel, then the address row, the page,
    // the find bar, the search box and the banner.
    QWidget *chain[] = {lblnav1, lblnav2, lblnav8, lblnav3, lblnav4, lblnav5, lblnav6, lblnav7, Image1,
                        UrlBox, UrlGo, WebBrowser1->widget(), findBar->findText, findBar->findPrevious,
                        findBar->findNext, findBar->closeButton, SearchPackage, SearchWeb, SearchTerms, SearchGo,
                        Ad1, Ad2, Ad3};
    for (size_t i = 1; i < std::size(chain); ++i)
        setTabOrder(chain[i - 1], chain[i]);

    // The platform's standard keys, beside the access letters of the menus.
    mnuPrint->setShortcut(QKeySequence::Print);
    mnuBack->setShortcut(QKeySequence::Back);
    mnuForward->setShortcut(QKeySequence::Forward);
    mnuRefresh->setShortcut(QKeySequence::Refresh);
    const auto windowKey = [this](const char *name, const QList<QKeySequence> &keys) {
        auto *action = new QAction(this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcuts(keys);
        addAction(action);
        return action;
    };
    keyAddress = windowKey("keyAddress", {QKeySequence(Qt::CTRL | Qt::Key_L)});
    keyTextLarger = windowKey("keyTextLarger", {QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    keyTextSmaller = windowKey("keyTextSmaller", {QKeySequence::ZoomOut});
    keyTextMedium = windowKey("keyTextMedium", {QKeySequence(Qt::CTRL | Qt::Key_0)});
    // The text-size keys, shown with their keys in the Font Size menu.
    keyTextLarger->setText(tr("&Up One Size"));
    keyTextSmaller->setText(tr("&Down One Size"));
    keyTextMedium->setText(tr("&Reset to Medium"));
    mnuFontSize->addSeparator();
    mnuFontSize->addActions({keyTextLarger, keyTextSmaller, keyTextMedium});
}

void frmMain::Form_Load()
{
    const QString urlBox = SettingsStore::GetSetting(SettingsStore::UrlBox);
    const QString newSearchWin = SettingsStore::GetSetting(SettingsStore::NewSearchWin);
    const QString compactMode = SettingsStore::GetSetting(SettingsStore::CompactMode);

    Timer2->start();

    switch (SettingsStore::readSwitch(compactMode)) {
    case SettingsStore::Switch::Off: ApplyCompactMode(false); break;
    case SettingsStore::Switch::On: ApplyCompactMode(true); break;
    case SettingsStore::Switch::Other: break; // designed state
    }
    SNum->setText(newSearchWin);
    switch (SettingsStore::readSwitch(urlBox)) {
    case SettingsStore::Switch::On: ApplyAddressBar(true); break;
    case SettingsStore::Switch::Off: ApplyAddressBar(false); break;
    case SettingsStore::Switch::Other: break; // designed state
    }

    // A Main Page already asked for (by the window's own browser, or by one
    // warmed up during the splash) is kept, not loaded again.
    const QString mainPage = corvane::programFile(mainPageFile);
    if (WebBrowser1->LocationURL() != WebBrowser1->addressOf(mainPage))
        WebBrowser1->Navigate(mainPage);
    StartupMarks::mark("Main Page asked for or kept");
    Timer1_Timer();
    corvane::StyleLinkLabels({lblnav1, lblnav2, lblnav3, lblnav4, lblnav5, lblnav6, lblnav7, lblnav8});
    // Start on the invisible focus target, so no text box holds the focus.
    Command1->setFocus();
    FontTimer1->start();
    addressRow->refreshSoon();
}

void frmMain::setOuterHeight(int twips)
{
    m_fit->setOuterHeight(twips);
    m_fit->apply();
}

void frmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The screen is known now, and it may change.
    fitToScreen();
    if (QWindow *handle = windowHandle())
        connect(handle, &QWindow::screenChanged, this, &frmMain::fitToScreen, Qt::UniqueConnection);
}

void frmMain::fitToScreen()
{
    m_fit->apply();
}

bool frmMain::focusNextPrevChild(bool next)
{
    // From the invisible focus target (where the window starts), Tab goes to
    // the navigation panel and Shift+Tab to the last banner.
    if (focusWidget() == Command1) {
        QWidget *to = next ? static_cast<QWidget *>(lblnav1) : static_cast<QWidget *>(Ad3);
        if (!to->isVisible())
            to = Ad1;
        to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return QMainWindow::focusNextPrevChild(next);
}

void frmMain::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    if (m_fit)
        m_fit->frameChanged();
}

int frmMain::outerHeightTwips() const
{
    return (height() - menuBar()->sizeHint().height()) * 15 + frameHeightAllowance;
}

void frmMain::ApplyCompactMode(bool on)
{
    if (on) {
        setOuterHeight(compactHeight);
        for (QWidget *control : {static_cast<QWidget *>(Ad1), static_cast<QWidget *>(Ad2),
                                 static_cast<QWidget *>(Ad3), static_cast<QWidget *>(Frame3),
                                 static_cast<QWidget *>(SearchGo)})
            control->setVisible(false);
        Timer2->stop();
    } else {
        setOuterHeight(fullHeight);
        Ad1->setVisible(true);
        Frame3->setVisible(true);
        SearchGo->setVisible(true);
        Timer2->start();
    }
}

void frmMain::ApplyAddressBar(bool shown)
{
    Label1->setVisible(shown);
    UrlBox->setVisible(shown);
    UrlGo->setVisible(shown);
    const int height = shown ? browserHeightWithRow : browserHeightWithoutRow;
    const int top = shown ? browserTopWithRow : browserTopWithoutRow;
    m_fit->setPage(QRect(browserLeft, top, browserWidth, height));
    m_fit->apply();
}

void frmMain::showPage(const QString &file)
{
    WebBrowser1->Navigate(corvane::programFile(file));
    Command1->setFocus();
}

void frmMain::endProgram()
{
    QCoreApplication::exit(0);
}

bool frmMain::mayEnd()
{
    const QStringList running = DownloadHandler::runningDownloads();
    if (running.isEmpty())
        return true;
    QMessageBox box(QMessageBox::Question, tr("Download in progress"),
                    running.size() == 1
                        ? tr("\u2068%1\u2069 is still being downloaded. Exit anyway and cancel the download?")
                              .arg(running.first())
                        : tr("%1 downloads are still running. Exit anyway and cancel them?").arg(running.size()),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("exitWhileDownloading"));
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Yes)->setText(tr("&Exit"));
    box.button(QMessageBox::No)->setText(tr("&Keep Downloading"));
    box.setDefaultButton(QMessageBox::No);
    if (box.exec() != QMessageBox::Yes)
        return false;
    DownloadHandler::cancelRunningDownloads(); // as the question says
    return true;
}

void frmMain::closeEvent(QCloseEvent *event)
{
    if (!mayEnd()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void frmMain::Timer1_Timer()
{
    StatusBar1->Timer1_Timer();
}

void frmMain::Timer2_Timer()
{
    const Banners next = rotateBanners({Ad1->isVisibleTo(this), Ad2->isVisibleTo(this), Ad3->isVisibleTo(this)});
    Ad1->setVisible(next.ad1);
    Ad2->setVisible(next.ad2);
    Ad3->setVisible(next.ad3);
}

void frmMain::setTextSize(QAction *chosen, int level)
{
    // The mark moves whether or not the browser takes the size; choosing the
    // ticked item again keeps its mark.
    for (QAction *item : {mnuLargest, mnuLarger, mnuMedium, mnuSmaller, mnuSmallest})
        item->setChecked(item == chosen);
    WebBrowser1->SetZoomLevel(level);
}

void frmMain::stepTextSize(int step)
{
    QAction *const levels[] = {mnuSmallest, mnuSmaller, mnuMedium, mnuLarger, mnuLargest};
    int current = mediumTextSize;
    for (int level = 0; level < int(std::size(levels)); ++level)
        if (levels[level]->isChecked())
            current = level;
    const int next = step == 0 ? mediumTextSize : std::clamp(current + step, 0, int(std::size(levels)) - 1);
    setTextSize(levels[next], next);
}

void frmMain::FontTimer1_Timer()
{
    FontTimer1->stop();
    WebBrowser1->SetZoomLevel(mediumTextSize);
}
