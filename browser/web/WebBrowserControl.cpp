#include "WebBrowserControl.h"

#include "DownloadHandler.h"
#include "OpenLink.h"
#include "PackageScheme.h"
#include "PageDialogs.h"
#include "PageStoppedPanel.h"
#include "SafeNames.h"
#include "StartupMarks.h"
#include "UserGestures.h"

#include <QBuffer>
#include <QDir>
#include <QLoggingCategory>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <QWebEngineFindTextResult>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineView>

#include <algorithm>

Q_LOGGING_CATEGORY(lcPage, "packview.page", QtWarningMsg)

namespace {

// Zoom factors of the five text-size levels, smallest to largest.
constexpr qreal zoomFactors[] = {0.8, 0.9, 1.0, 1.15, 1.3};

// Schemes that are never handed to another program: script and inline
// content, and the engine's own pages.
bool isInert(const QUrl &url)
{
    static const QStringList inert{QStringLiteral("javascript"), QStringLiteral("data"), QStringLiteral("blob"),
                                   QStringLiteral("view-source"), QStringLiteral("chrome"),
                                   QStringLiteral("devtools"), QStringLiteral("filesystem"), QStringLiteral("qrc")};
    return inert.contains(url.scheme());
}

bool isPackage(const QUrl &url)
{
    return url.scheme() == QLatin1String(PackageScheme::name);
}

// A page from outside the package (not the empty page a view starts with).
bool isOutside(const QUrl &url)
{
    return !url.isEmpty() && !isPackage(url) && url != QUrl(QStringLiteral("about:blank"));
}

// Stands in for a window that a page asked for (target="_blank",
// window.open): takes the first address it is sent to, hands it on, and goes.
class NewWindowCatcher : public QWebEnginePage
{
public:
    NewWindowCatcher(QWebEngineProfile *profile, QObject *parent, std::function<void(const QUrl &)> open)
        : QWebEnginePage(profile, parent)
        , m_open(std::move(open))
    {
        // A window opened without an address, and never sent anywhere.
        QTimer::singleShot(10000, this, &QObject::deleteLater);
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        if (isMainFrame && !m_done && url != QUrl(QStringLiteral("about:blank"))) {
            m_done = true;
            QTimer::singleShot(0, parent(), [open = m_open, url] { open(url); });
            QTimer::singleShot(0, this, &QObject::deleteLater);
        }
        return false;
    }

private:
    std::function<void(const QUrl &)> m_open;
    bool m_done = false;
};

// The view's page: addresses the engine cannot show (ftp:, mailto:, ...) go to
// the system, and new windows to where the address belongs. A page's boxes
// can be stopped; what the engine refuses quietly is said in `tell`.
class BrowserPage : public QWebEnginePage
{
public:
    BrowserPage(QWebEngineProfile *profile, QWebEngineView *view, std::function<void(const QString &)> tell)
        : QWebEnginePage(profile, view)
        , m_view(view)
        , m_tell(std::move(tell))
    {
    }

    // `fromPackage`: a page of the package asked for it. The package's pages
    // open only for its own pages: an outside page cannot send packview to
    // one (and so read a book or search) through a new window.
    void openElsewhere(const QUrl &url, bool fromPackage)
    {
        if (!m_view || isInert(url))
            return;
        if (isPackage(url)) {
            if (fromPackage)
                m_view->load(url); // the package's own page, in packview
            else
                m_tell(QObject::tr("An outside page cannot open the package's pages."));
        } else {
            corvane::OpenLink(m_view->window(), url.toString(QUrl::FullyEncoded));
        }
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (isMainFrame && type == NavigationTypeTyped)
            m_dialogs.reset(); // the user chose where to go
        // An outside page's link or script cannot lead to the package: the
        // page stays, and the status bar says why. (The request guard
        // refuses it too; this keeps the page instead of an error.)
        const bool userChose = type == NavigationTypeTyped || type == NavigationTypeBackForward
                               || type == NavigationTypeReload;
        if (isMainFrame && isPackage(url) && !userChose && isOutside(this->url())) {
            m_tell(QObject::tr("An outside page cannot open the package's pages."));
            return false;
        }
        if (isMainFrame && !WebBrowserControl::engineShows(url)) {
            const bool fromPackage = isPackage(this->url());
            QTimer::singleShot(0, this, [this, url, fromPackage] { openElsewhere(url, fromPackage); });
            return false;
        }
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }
    QWebEnginePage *createWindow(WebWindowType) override
    {
        const bool fromPackage = isPackage(url());
        return new NewWindowCatcher(profile(), this,
                                    [this, fromPackage](const QUrl &url) { openElsewhere(url, fromPackage); });
    }
    void javaScriptAlert(const QUrl &origin, const QString &message) override
    {
        m_dialogs.alert(m_view ? m_view->window() : nullptr, origin, message);
    }
    bool javaScriptConfirm(const QUrl &origin, const QString &message) override
    {
        return m_dialogs.confirm(m_view ? m_view->window() : nullptr, origin, message);
    }
    bool javaScriptPrompt(const QUrl &origin, const QString &message, const QString &suggested,
                          QString *answer) override
    {
        return m_dialogs.prompt(m_view ? m_view->window() : nullptr, origin, message, suggested, answer);
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
                                  const QString &source) override
    {
        // The engine refuses a page's link to a file of this computer with
        // no more than this line on the page's console.
        static const QString refusedFile = QStringLiteral("Not allowed to load local resource: ");
        if (level == ErrorMessageLevel && message.startsWith(refusedFile)) {
            const QString address = message.mid(refusedFile.size()).trimmed();
            m_tell(QObject::tr("A page cannot open files of this computer (\u2068%1\u2069); type the file's "
                               "path into the address box to open it.")
                       .arg(SafeNames::escapedAddress(address.left(200))));
        }
        QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
    }

private:
    QPointer<QWebEngineView> m_view;
    std::function<void(const QString &)> m_tell;
    PageDialogs m_dialogs;
};

} // namespace

bool WebBrowserControl::engineShows(const QUrl &url)
{
    static const QStringList shown{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"),
                                   QStringLiteral("about"), QString::fromLatin1(PackageScheme::name)};
    return shown.contains(url.scheme()) || isInert(url);
}

WebBrowserControl::WebBrowserControl(const QString &programFolder, QWidget *parent)
    : m_programFolder(programFolder)
    , m_view(new QWebEngineView(parent))
    , m_context(std::make_unique<QObject>())
{
    m_view->setPage(new BrowserPage(QWebEngineProfile::defaultProfile(), m_view,
                                    [this](const QString &text) { statusWord(text); }));
    new PageStoppedPanel(m_view);
    UserGestures::watch(m_view);
    PackageScheme::install(m_view->page()->profile(), programFolder);
    QObject::connect(m_view, &QWebEngineView::urlChanged, m_context.get(), [this] { addressChanged(); });
    // Back, Forward and Stop as the page's own actions have them.
    QWebEnginePage *page = m_view->page();
    const auto tellNavigationState = [this, page] {
        navigationStateChanged({page->action(QWebEnginePage::Back)->isEnabled(),
                                page->action(QWebEnginePage::Forward)->isEnabled(),
                                page->action(QWebEnginePage::Stop)->isEnabled()});
    };
    for (QWebEnginePage::WebAction action : {QWebEnginePage::Back, QWebEnginePage::Forward, QWebEnginePage::Stop})
        QObject::connect(page->action(action), &QAction::changed, m_context.get(), tellNavigationState);
    DownloadHandler::forProfile(m_view->page()->profile());
    // PDF files (the eBooks) go to the download handler, which offers to open
    // them in the system's viewer or save them.
    m_view->settings()->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    // No page, the package's or an outside one, reads the user's files.
    m_view->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    // Windows only at the user's request: window.open() without a click or
    // key press is refused, as a browser's pop-up blocker does.
    m_view->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(m_view, &QWidget::customContextMenuRequested, m_view,
                     [view = m_view.data()](const QPoint &position) {
                         QMenu *menu = contextMenu(view);
                         if (menu->isEmpty()) {
                             delete menu;
                             return;
                         }
                         menu->setAttribute(Qt::WA_DeleteOnClose);
                         menu->popup(view->mapToGlobal(position));
                     });
    QObject::connect(m_view, &QWebEngineView::loadFinished, m_view, [view = m_view.data()](bool ok) {
        StartupMarks::mark("page loaded");
        qCDebug(lcPage).noquote() << (ok ? "loaded" : "failed") << view->url().toString();
    });
}

WebBrowserControl::~WebBrowserControl()
{
    // The control owns its view, whichever window it was placed in; a view
    // that went with its window is gone already.
    delete m_view;
}

QMenu *WebBrowserControl::contextMenu(QWebEngineView *view)
{
    // The engine's own menu, less what needs a second window, developer
    // tools or a page-saving format (those items would do nothing here).
    QWebEnginePage *page = view->page();
    QList<QAction *> working;
    for (QWebEnginePage::WebAction action :
         {QWebEnginePage::Back, QWebEnginePage::Forward, QWebEnginePage::Stop, QWebEnginePage::Reload,
          QWebEnginePage::Cut, QWebEnginePage::Copy, QWebEnginePage::Paste, QWebEnginePage::Undo,
          QWebEnginePage::Redo, QWebEnginePage::SelectAll, QWebEnginePage::PasteAndMatchStyle,
          QWebEnginePage::OpenLinkInThisWindow, QWebEnginePage::CopyLinkToClipboard,
          QWebEnginePage::DownloadLinkToDisk, QWebEnginePage::CopyImageToClipboard,
          QWebEnginePage::CopyImageUrlToClipboard, QWebEnginePage::DownloadImageToDisk})
        working.append(page->action(action));

    QMenu *menu = view->createStandardContextMenu();
    for (QAction *item : menu->actions()) {
        if (!item->isSeparator() && !working.contains(item))
            menu->removeAction(item);
    }
    // No separator at either end or twice in a row.
    QAction *previous = nullptr;
    for (QAction *item : menu->actions()) {
        if (item->isSeparator() && (!previous || previous->isSeparator()))
            menu->removeAction(item);
        else
            previous = item;
    }
    if (previous && previous->isSeparator())
        menu->removeAction(previous);
    return menu;
}

QUrl WebBrowserControl::addressFor(const QString &programFolder, const QString &address)
{
    if (QDir::isAbsolutePath(address)) {
        const QUrl packaged = PackageScheme::urlForFile(programFolder, address);
        return packaged.isValid() ? packaged : QUrl::fromLocalFile(address);
    }
    // An address typed with its scheme is taken as it is: guessing would turn
    // "http://[::1" into a search for a host named "http".
    const QString trimmed = address.trimmed();
    if (trimmed.contains(QLatin1String("://"))) {
        const QUrl url(trimmed, QUrl::TolerantMode);
        const bool web = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
        return url.isValid() && !(web && url.host().isEmpty()) ? url : QUrl();
    }
    return QUrl::fromUserInput(address);
}

QString WebBrowserControl::addressOf(const QString &address) const
{
    return addressFor(m_programFolder, address).toString();
}

void WebBrowserControl::setPageAnswer(const QString &path, QObject *owner, PageAnswer answer)
{
    PackageScheme::setAnswer(path, owner, [answer = std::move(answer)](QWebEngineUrlRequestJob *job) {
        const QPointer<QWebEngineUrlRequestJob> waiting(job);
        answer(job->requestUrl(), [waiting](const QByteArray &html) {
            if (!waiting)
                return; // the page asking has gone
            if (html.isEmpty()) {
                waiting->fail(QWebEngineUrlRequestJob::RequestAborted);
                return;
            }
            auto *page = new QBuffer(waiting);
            page->setData(html);
            page->open(QIODevice::ReadOnly);
            waiting->reply(QByteArrayLiteral("text/html"), page);
        });
    });
}

void WebBrowserControl::setEbookReader(std::function<void(const QString &file)> read)
{
    if (m_view)
        DownloadHandler::forProfile(m_view->page()->profile())
            ->setReader([read = std::move(read)](QWidget *, const QString &file) { read(file); });
}

QString WebBrowserControl::refusalOf(const QString &address) const
{
    const QUrl url = addressFor(m_programFolder, address);
    if (url.scheme() == QLatin1String("javascript"))
        return QObject::tr("packview does not run script typed into the address box (javascript:).");
    if (url.scheme() == QLatin1String("view-source"))
        return QObject::tr("packview does not show the source of pages (view-source:).");
    if (isInert(url))
        return QObject::tr("packview does not open %1: addresses.").arg(url.scheme());
    return {};
}

bool WebBrowserControl::Navigate(const QString &address)
{
    const QUrl url = addressFor(m_programFolder, address);
    if (!m_view || !url.isValid() || !refusalOf(address).isEmpty())
        return false;
    if (url.scheme() == QLatin1String("about"))
        statusWord(url.path() == QLatin1String("blank")
                       ? QObject::tr("about:blank is an empty page: there is nothing to show on it.")
                       : QObject::tr("packview has no page %1.").arg(SafeNames::escapedAddress(url.toString().left(200))));
    if (!engineShows(url)) {
        // ftp:, mailto: and the like: the system's program for them, which
        // says so when there is none.
        corvane::OpenLink(m_view->window(), url.toString(QUrl::FullyEncoded));
        return true;
    }
    m_view->load(url);
    return true;
}

bool WebBrowserControl::GoBack()
{
    if (!m_view || !m_view->history()->canGoBack())
        return false;
    m_view->back();
    return true;
}

bool WebBrowserControl::GoForward()
{
    if (!m_view || !m_view->history()->canGoForward())
        return false;
    m_view->forward();
    return true;
}

bool WebBrowserControl::Stop()
{
    if (!m_view)
        return false;
    m_view->stop();
    return true;
}

bool WebBrowserControl::Refresh()
{
    if (!m_view || m_view->url().isEmpty())
        return false;
    m_view->reload();
    return true;
}

bool WebBrowserControl::SetZoomLevel(int level)
{
    if (!m_view || level < 0 || level >= int(std::size(zoomFactors)))
        return false;
    m_view->setZoomFactor(zoomFactors[level]);
    return true;
}

bool WebBrowserControl::Print()
{
    if (!m_view || m_printing || m_view->url().isEmpty())
        return false;
    if (!m_printer)
        m_printer = makePrinter();
    QPrintDialog dialog(m_printer.get(), m_view);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return printTo(m_printer.get());
}

std::unique_ptr<QPrinter> WebBrowserControl::makePrinter()
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // Qt's default of 3.53 mm is less than many printers can print: 10 mm,
    // or the printer's own minimum where that is more.
    QPageLayout layout = printer->pageLayout();
    layout.setUnits(QPageLayout::Millimeter);
    const QMarginsF minimum = layout.minimumMargins();
    const auto side = [](qreal millimetres) { return std::max(printMarginMillimetres, millimetres); };
    printer->setPageMargins(QMarginsF(side(minimum.left()), side(minimum.top()), side(minimum.right()),
                                      side(minimum.bottom())),
                            QPageLayout::Millimeter);
    return printer;
}

bool WebBrowserControl::printsAsVector(const QPrinter &printer)
{
    return printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
}

bool WebBrowserControl::printTo(QPrinter *printer)
{
    if (!printsAsVector(*printer))
        return printRaster(printer);
    // One job at a time: the engine does not finish two at once.
    if (!m_view || m_printing || m_view->url().isEmpty())
        return false;
    m_printing = true;
    QObject::connect(m_view->page(), &QWebEnginePage::pdfPrintingFinished, m_context.get(),
                     [this] { m_printing = false; }, Qt::SingleShotConnection);
    m_view->page()->printToPdf(printer->outputFileName(), printer->pageLayout(), printer->pageRanges());
    return true;
}

bool WebBrowserControl::printRaster(QPrinter *printer)
{
    if (!m_view || m_printing || m_view->url().isEmpty())
        return false;
    // The engine renders each page as a picture at the printer's resolution:
    // 96 dpi blurs text on paper, 1200 dpi takes seconds and a gigabyte a page.
    printer->setResolution(printResolution);
    m_printing = true;
    QObject::connect(m_view, &QWebEngineView::printFinished, m_context.get(), [this] { m_printing = false; },
                     Qt::SingleShotConnection);
    m_view->print(printer);
    return true;
}

bool WebBrowserControl::PageSetup()
{
    if (!m_view)
        return false;
    if (!m_printer)
        m_printer = makePrinter();
    QPageSetupDialog dialog(m_printer.get(), m_view);
    return dialog.exec() == QDialog::Accepted;
}

QString WebBrowserControl::LocationURL() const
{
    return m_view ? m_view->url().toString() : QString();
}

void WebBrowserControl::SetFocus()
{
    if (m_view)
        m_view->setFocus();
}

QWidget *WebBrowserControl::widget()
{
    return m_view;
}

void WebBrowserControl::Find(const QString &text, bool backward, std::function<void(FindResult)> done)
{
    if (!m_view) {
        if (done)
            done({});
        return;
    }
    const QWebEnginePage::FindFlags flags = backward ? QWebEnginePage::FindBackward : QWebEnginePage::FindFlags();
    m_view->page()->findText(text, flags, [done = std::move(done)](const QWebEngineFindTextResult &result) {
        if (done)
            done({result.activeMatch(), result.numberOfMatches()});
    });
}
