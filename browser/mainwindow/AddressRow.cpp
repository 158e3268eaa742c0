#include "AddressRow.h"

#include "BrowserControl.h"
#include "MainWindowLogic.h"
#include "OpenLink.h"
#include "SettingsStore.h"
#include "frmOptions.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using namespace MainWindowLogic;

namespace {

constexpr int addressRefreshDelay = 50; // ms

} // namespace

AddressRow::AddressRow(const Controls &controls, BrowserControl *browser, QWidget *window)
    : QObject(window)
    , m_controls(controls)
    , m_browser(browser)
    , m_window(window)
{
    Timer3 = new QTimer(this);
    Timer3->setObjectName(QStringLiteral("Timer3"));
    Timer3->setSingleShot(true);
    Timer3->setTimerType(Qt::PreciseTimer);
    Timer3->setInterval(addressRefreshDelay);
    connect(Timer3, &QTimer::timeout, this, &AddressRow::Timer3_Timer);

    const Controls &c = m_controls;
    c.UrlBox->setMaxLength(maxAddressLength);
    // Typed or pasted past the limit: say that the text was cut.
    connect(c.UrlBox, &QLineEdit::inputRejected, this, [this] {
        emit statusMessage(tr("The address box holds at most %1 characters: the rest of the text was left out.")
                               .arg(m_controls.UrlBox->maxLength()));
    });
    c.UrlBox->installEventFilter(this);
    c.SearchTerms->installEventFilter(this);
    connect(c.UrlGo, &QPushButton::clicked, this, &AddressRow::UrlGo_Click);
    connect(c.UrlBox, &QLineEdit::returnPressed, this, &AddressRow::UrlGo_Click);
    connect(c.SearchGo, &QPushButton::clicked, this, &AddressRow::SearchGo_Click);
    connect(c.SearchTerms, &QLineEdit::returnPressed, this, &AddressRow::SearchGo_Click);
    // Text that another part of the program writes lasts 50 ms, as it would
    // until the next tick of a polling refresh.
    connect(c.UrlBox, &QLineEdit::textChanged, this, [this] {
        if (!m_writingAddress && !boxHasFocus())
            refreshSoon();
    });
    // A cancelled press on GO lets the refresh catch up.
    connect(c.UrlGo, &QPushButton::released, this, &AddressRow::refreshSoon);

    const bool package = SettingsStore::readSwitch(SettingsStore::GetSetting(SettingsStore::SearchScope))
                         == SettingsStore::Switch::On;
    (package ? c.SearchPackage : c.SearchWeb)->setChecked(true);
    showScope(package);
    connect(c.SearchPackage, &QRadioButton::toggled, this, [this](bool chosen) {
        showScope(chosen);
        if (const auto failed = SettingsStore::SaveSetting(SettingsStore::SearchScope,
                                                           chosen ? QStringLiteral("1") : QStringLiteral("0")))
            tellNotSaved(m_window, *failed, tr("Your choice of where to search"));
    });
}

void AddressRow::showScope(bool package)
{
    // Tab lands on the chosen scope, as in a group of option buttons; the
    // arrow keys move between them.
    m_controls.SearchPackage->setFocusPolicy(package ? Qt::StrongFocus : Qt::ClickFocus);
    m_controls.SearchWeb->setFocusPolicy(package ? Qt::ClickFocus : Qt::StrongFocus);
    m_controls.SearchTerms->setAccessibleName(package ? tr("Words to find in this package") : tr("Web search terms"));
    m_controls.SearchGo->setAccessibleName(package ? tr("Search this package") : tr("Search the web"));
}

bool AddressRow::boxHasFocus() const
{
    return m_window->focusWidget() == m_controls.UrlBox;
}

bool AddressRow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        // Switching to another program or opening a context menu is no
        // change of focus inside the window.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            const bool in = event->type() == QEvent::FocusIn;
            if (watched == m_controls.UrlBox)
                in ? UrlBox_GotFocus() : UrlBox_LostFocus();
            else if (watched == m_controls.SearchTerms)
                in ? SearchTerms_GotFocus() : SearchTerms_LostFocus();
        }
    }
    return QObject::eventFilter(watched, event);
}

void AddressRow::UrlBox_GotFocus()
{
    m_refreshEnabled = false;
    Timer3->stop();
    m_controls.SearchGo->setDefault(false);
    m_controls.UrlGo->setDefault(true);
    if (isAddressPlaceholder(m_controls.UrlBox->text()))
        m_controls.UrlBox->clear();
}

void AddressRow::UrlBox_LostFocus()
{
    m_controls.UrlGo->setDefault(false);
    m_refreshEnabled = true;
    refreshSoon();
}

void AddressRow::UrlGo_Click()
{
    const QString typed = m_controls.UrlBox->text();
    if (!m_browser->Navigate(typed)) {
        if (const QString refusal = m_browser->refusalOf(typed); !refusal.isEmpty()) {
            emit statusMessage(refusal);
            return;
        }
        const QString shown = typed.size() > 80 ? typed.left(80) + QChar(0x2026) : typed;
        emit statusMessage(tr("Cannot open \u2068%1\u2069: it is not an address.").arg(shown.trimmed()));
    }
}

void AddressRow::SearchTerms_GotFocus()
{
    m_controls.UrlGo->setDefault(false);
    m_controls.SearchGo->setDefault(true);
    if (m_controls.SearchTerms->text() == QLatin1String("search terms..."))
        m_controls.SearchTerms->clear();
}

void AddressRow::SearchTerms_LostFocus()
{
    m_controls.SearchGo->setDefault(false);
}

void AddressRow::SearchGo_Click()
{
    // The hint is the box's placeholder, never its text; no words, no search.
    const QString terms = m_controls.SearchTerms->text();
    if (terms.trimmed().isEmpty())
        return;
    if (m_controls.SearchPackage->isChecked()) {
        emit packageSearchRequested(terms);
        return;
    }
    const QString address = searchAddress(terms);
    switch (searchMode(m_controls.SNum->text())) {
    case SearchMode::NewWindow: corvane::OpenLink(m_window, address); break;
    case SearchMode::MainBrowser: m_browser->Navigate(address); break;
    }
}

void AddressRow::refreshSoon()
{
    if (m_refreshEnabled && !Timer3->isActive())
        Timer3->start();
}

void AddressRow::Timer3_Timer()
{
    // Not while the user edits the box, nor between the press and the click
    // of GO, which would lose the typed address.
    if (!m_refreshEnabled || boxHasFocus() || m_controls.UrlGo->isDown())
        return;
    const QString address = m_browser->LocationURL();
    if (address.isEmpty())
        return; // no address yet: the box keeps its text
    const QString text = addressBoxText(address);
    if (m_controls.UrlBox->text() == text)
        return;
    m_writingAddress = true;
    m_controls.UrlBox->setText(text);
    m_writingAddress = false;
}
