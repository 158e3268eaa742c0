#pragma once

#include "BrowserControl.h"

#include <QPointer>
#include <QWebEngineView>
#include <memory>

class QMenu;
class QPrinter;
class QWidget;

// The browser control over Qt WebEngine. Local paths inside the program
// folder are shown through the package scheme; anything else is handed to
// the engine as a web address. The control owns its view: the view goes
// with the control, even while a window holds it as its child.
class WebBrowserControl : public BrowserControl
{
public:
    explicit WebBrowserControl(const QString &programFolder, QWidget *parent = nullptr);
    ~WebBrowserControl() override;

    bool Navigate(const QString &address) override;
    QString refusalOf(const QString &address) const override;
    bool GoBack() override;
    bool GoForward() override;
    bool Stop() override;
    bool Refresh() override;
    bool SetZoomLevel(int level) override;
    bool Print() override;
    bool PageSetup() override;
    QString LocationURL() const override;
    void SetFocus() override;
    QWidget *widget() override;
    void Find(const QString &text, bool backward, std::function<void(FindResult)> done) override;
    QString addressOf(const QString &address) const override;
    void setPageAnswer(const QString &path, QObject *owner, PageAnswer answer) override;
    void setEbookReader(std::function<void(const QString &file)> read) override;

    // Prints the page on a printer the caller has set up: a printer that
    // writes a PDF file gets the engine's vector PDF, any other the page
    // rendered at printResolution. One job at a time; false when another is
    // still running or there is no page.
    bool printTo(QPrinter *printer);
    // The route for other printers, also on its own: the page rendered at
    // printResolution.
    bool printRaster(QPrinter *printer);
    bool isPrinting() const { return m_printing; }
    static constexpr int printResolution = 300; // dpi: sharp on paper, about 35 MB a page
    static bool printsAsVector(const QPrinter &printer);
    // The printer Print and PageSetup start from: high resolution, margins of
    // printMarginMillimetres or the printer's minimum, whichever is more.
    static std::unique_ptr<QPrinter> makePrinter();
    static constexpr qreal printMarginMillimetres = 10;

    QWebEngineView *view() const { return m_view; }

    // The page's context menu: the engine's own, with only the items that
    // work in packview (no new windows, page source, saving or inspecting).
    static QMenu *contextMenu(QWebEngineView *view);

    // Whether the view shows `url` itself (the web, files, the package, and
    // script or inline content it never hands on); other addresses go to the
    // system's program for them.
    static bool engineShows(const QUrl &url);

    // The address Navigate hands to the engine for `address`.
    static QUrl addressFor(const QString &programFolder, const QString &address);

private:
    QString m_programFolder;
    QPointer<QWebEngineView> m_view;
    std::unique_ptr<QPrinter> m_printer;
    bool m_printing = false;
    std::unique_ptr<QObject> m_context; // receiver of the view's signals; goes with this object
};
