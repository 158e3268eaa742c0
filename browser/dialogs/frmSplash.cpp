#include "frmSplash.h"

#include "FormLook.h"
#include "LinkLook.h"
#include "OnScreen.h"
#include "OpenLink.h"
#include "ProductAddresses.h"
#include "SharpPicture.h"
#include "SplashLogic.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QTimer>

using SplashLogic::countdownText;

static void initResources()
{
    Q_INIT_RESOURCE(packview);
}

frmSplash::frmSplash(std::function<void()> showMain, QWidget *parent)
    : QWidget(parent)
    , m_showMain(std::move(showMain))
{
    initResources();
    setupUi(this);
    corvane::setSharpPicture(Image1, QStringLiteral(":/images/banner.png"));
    // A fixed-size tool window without title bar or close box, kept out of
    // the task bar; frameless, so that a compositor or toolkit that draws
    // window decorations itself draws none.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::FramelessWindowHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(size());
    // Background in the system's window colour (a text field's white), while
    // the labels keep drawing with their own text colours.
    QPalette background = palette();
    background.setColor(QPalette::Window, background.color(QPalette::Base));
    setPalette(background);
    setAutoFillBackground(true);
    // Closing the splash hands over to the main window; it must not end the
    // program while no other window is shown yet.
    setAttribute(Qt::WA_QuitOnClose, false);

    Label2->setText(corvane::addresses::vendorHost);
    Label7->setText(corvane::addresses::vendorSupportEmail);

    Timer1 = makeTimer("Timer1", 5000);
    connect(Timer1, &QTimer::timeout, this, &frmSplash::Timer1_Timer);
    Timer2 = makeTimer("Timer2", 4000);
    Timer3 = makeTimer("Timer3", 3000);
    Timer4 = makeTimer("Timer4", 2000);
    Timer5 = makeTimer("Timer5", 1000);
    const std::pair<QTimer *, int> countdown[] = {{Timer2, 1}, {Timer3, 2}, {Timer4, 3}, {Timer5, 4}};
    for (const auto &step : countdown) {
        QTimer *timer = step.first;
        const int secondsLeft = step.second;
        connect(timer, &QTimer::timeout, this, [this, timer, secondsLeft] { Countdown_Timer(timer, secondsLeft); });
    }
    corvane::centreOnFirstShow(this);
    corvane::keepOnScreen(this);

    connect(Command1, &QPushButton::clicked, this, &frmSplash::Command1_Click);
    connect(Label2, &ClickLabel::clicked, this, &frmSplash::Label2_Click);
    connect(Label7, &ClickLabel::clicked, this, &frmSplash::Label7_Click);
    connect(Label14, &ClickLabel::clicked, this, &frmSplash::Label14_Click);
}

frmSplash::~frmSplash() = default;

QTimer *frmSplash::makeTimer(const char *name, int interval)
{
    auto *timer = new QTimer(this);
    timer->setObjectName(QString::fromLatin1(name));
    timer->setSingleShot(true);
    timer->setInterval(interval);
    return timer;
}

void frmSplash::Form_Load()
{
    Form_Load(SplashLogic::firstRunStep());
}

void frmSplash::Form_Load(SplashLogic::Start decision)
{
    switch (decision) {
    case SplashLogic::Start::Skip:
        m_handedOver = true;
        m_showMain();
        close();
        return;
    case SplashLogic::Start::ShowStyled:
        corvane::StyleLinkLabels({Label2, Label7, Label14});
        break;
    case SplashLogic::Start::ShowPlain:
        break;
    }
    show();
    Command1->setFocus();
    for (QTimer *timer : {Timer1, Timer2, Timer3, Timer4, Timer5})
        timer->start();
}

void frmSplash::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Command1->click(); // the default button, wherever the focus is
        break;
    case Qt::Key_Escape:
        break; // no cancel button: Escape does nothing
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void frmSplash::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (m_handedOver)
        return;
    // The window has no close box; a close request from the window manager
    // (Alt+F4) counts as "Continue" rather than leaving no window at all.
    stopTimers();
    m_handedOver = true;
    m_showMain();
}

void frmSplash::stopTimers()
{
    for (QTimer *timer : {Timer1, Timer2, Timer3, Timer4, Timer5})
        timer->stop();
}

void frmSplash::handOver()
{
    if (m_handedOver)
        return;
    m_handedOver = true;
    close();
    m_showMain();
}

void frmSplash::Command1_Click()
{
    stopTimers();
    handOver();
}

void frmSplash::Timer1_Timer()
{
    Timer1->stop();
    handOver();
}

void frmSplash::Countdown_Timer(QTimer *timer, int secondsLeft)
{
    timer->stop();
    Label4->setText(countdownText(secondsLeft));
}

void frmSplash::Label2_Click()
{
    corvane::OpenLink(this, corvane::addresses::vendorPage(QStringLiteral("/")));
}

void frmSplash::Label7_Click()
{
    corvane::OpenLink(this, corvane::addresses::vendorPage(corvane::addresses::pathContact));
}

void frmSplash::Label14_Click()
{
    corvane::OpenLink(this, corvane::addresses::vendorPage(corvane::addresses::pathAffiliates));
}
