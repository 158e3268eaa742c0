#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class BrowserControl;
class PackageSearch;
class QStatusBar;
class QWebEngineUrlRequestJob;
class QWidget;
class frmReader;

// Reading and searching the package from the main window. It answers two
// addresses of the package scheme: "pack:/search?q=..." with the results (or
// the index's progress while it is built) and "pack:/read?file=...&page=N"
// by opening the reader there; it shows the index's progress in the status
// bar, and gives the web view's downloads a Read choice for the eBooks.
class PackageReading : public QObject
{
    Q_OBJECT
public:
    PackageReading(const QString &programFolder, BrowserControl *browser, QStatusBar *statusBar, QWidget *window);
    ~PackageReading() override;

    // Shows the package's pages that hold `terms` in the browser.
    void searchPackage(const QString &terms);
    // Shows the reader with `file` at `page` (1-based; 0: the last page
    // read), `words` marked there; no file: the book shown or read last.
    frmReader *read(const QString &file = {}, int page = 0, const QStringList &words = {});
    frmReader *reader() const;
    // The package's index, made on first use.
    PackageSearch *packageSearch();

    // How long a search page waits for a refresh before it shows progress.
    static constexpr int refreshWait = 300; // ms

private:
    void answerSearch(QWebEngineUrlRequestJob *job);
    void answerRead(QWebEngineUrlRequestJob *job);
    void replyWithResults(QWebEngineUrlRequestJob *job);
    void replyWithProgress(QWebEngineUrlRequestJob *job);
    void refreshed();
    void showProgress(int done, int total);

    QString m_folder;
    BrowserControl *m_browser;
    QPointer<QStatusBar> m_statusBar;
    QWidget *m_window;
    PackageSearch *m_search = nullptr;
    QPointer<frmReader> m_reader;
    QList<QPointer<QWebEngineUrlRequestJob>> m_waiting;
    bool m_showingProgress = false;
};
