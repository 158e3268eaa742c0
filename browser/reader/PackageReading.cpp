/*
 * Connects the browser's requests for searching and reading to the search index and the reader
 * window. A search request starts a refresh of the index and is parked in m_waiting; it is
 * answered with results when the refresh ends, or with a progress page if the wait runs out first.
 * A read request is aborted, so the browser stays on its page, and its book is opened in the one
 * reader window afterwards. The index object is made on first use, and the result and progress
 * replies rely on the search request having made it.
 */
#include "PackageReading.h"

#include "BrowserControl.h"
#include "DownloadHandler.h"
#include "PackageScheme.h"
#include "PackageSearch.h"
#include "SearchPage.h"
#include "WebBrowserControl.h"
#include "frmReader.h"

#include <QBuffer>
#include <QComboBox>
#include <QLocale>
#include <QStatusBar>
#include <QTimer>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>

namespace {

void reply(QWebEngineUrlRequestJob *job, const QByteArray &html)
{
    // The buffer is a child of the job, so it lives as long as the engine may read from it and
    // goes away with the job.
    auto *page = new QBuffer(job);
    page->setData(html);
    page->open(QIODevice::ReadOnly);
    job->reply(QByteArrayLiteral("text/html"), page);
}

} // namespace

PackageReading::PackageReading(const QString &programFolder, BrowserControl *browser, QStatusBar *statusBar,
                               QWidget *window)
    : QObject(window)
    , m_folder(programFolder)
    , m_browser(browser)
    , m_statusBar(statusBar)
    , m_window(window)
{
    PackageScheme::setAnswer(SearchPage::searchPath, this, [this](QWebEngineUrlRequestJob *job) { answerSearch(job); });
    PackageScheme::setAnswer(SearchPage::readPath, this, [this](QWebEngineUrlRequestJob *job) { answerRead(job); });
    // A click on an eBook offers Read first.
    if (auto *web = dynamic_cast<WebBrowserControl *>(browser))
        DownloadHandler::forProfile(web->view()->page()->profile())
            ->setReader([this](QWidget *, const QString &file) { read(file); });
}

PackageReading::~PackageReading() = default;

frmReader *PackageReading::reader() const
{
    return m_reader;
}

PackageSearch *PackageReading::packageSearch()
{
    // Made late so that a session without a search does not pay for it. Both signals are connected
    // here, before anyone can call refresh() on it.
    if (!m_search) {
        m_search = new PackageSearch(m_folder, PackageSearch::indexPathFor(m_folder), this);
        connect(m_search, &PackageSearch::progressChanged, this, &PackageReading::showProgress);
        connect(m_search, &PackageSearch::refreshed, this, &PackageReading::refreshed);
    }
    return m_search;
}

void PackageReading::searchPackage(const QString &terms)
{
    // Nothing is searched here: the address comes back as a request to answerSearch(), so typed
    // searches and links take the same path. The full encoding keeps spaces and signs in the terms
    // intact in the string.
    m_browser->Navigate(SearchPage::searchAddress(terms).toString(QUrl::FullyEncoded));
}

frmReader *PackageReading::read(const QString &file, int page, const QStringList &words)
{
    // The reader deletes itself on closing, which empties the QPointer, so the next call makes a
    // new window.
    if (!m_reader) {
        m_reader = new frmReader(m_folder, m_window);
        m_reader->setAttribute(Qt::WA_DeleteOnClose);
    }
    QString book = file;
    if (book.isEmpty())
        book = !m_reader->book().isEmpty() ? m_reader->book() : m_reader->bookToOpen();
    if (!book.isEmpty()) {
        // The same book is opened again when it has no pages loaded or when there are words to
        // mark. Otherwise, with the book already shown, page 12 only moves it there, and page 0
        // leaves it where it is.
        if (book != m_reader->book() || m_reader->pageCount() == 0 || !words.isEmpty())
            m_reader->openBook(book, page, words);
        else if (page > 0)
            m_reader->goToPage(page);
    }
    m_reader->show();
    m_reader->raise();
    m_reader->activateWindow();
    return m_reader;
}

void PackageReading::answerRead(QWebEngineUrlRequestJob *job)
{
    // The page with the link stays; the reader opens over it.
    const SearchPage::ReadRequest request = SearchPage::readRequestOf(job->requestUrl());
    // Aborting the load is what keeps the browser on the page with the link. The job gets no other
    // answer, also when the file turns out to be unusable below.
    job->fail(QWebEngineUrlRequestJob::RequestAborted);
    QUrl inPackage;
    inPackage.setScheme(QString::fromLatin1(PackageScheme::name));
    inPackage.setPath(QLatin1Char('/') + request.file);
    // The link's file is looked up through the same mapping as the scheme's own addresses. No
    // match, or a file that is not a PDF (in upper or lower case), opens nothing.
    const QString file = PackageScheme::fileForUrl(m_folder, inPackage);
    if (file.isEmpty() || !file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return;
    // The searched words, when the link carries them, are marked on the page.
    const QStringList words = QUrlQuery(job->requestUrl()).allQueryItemValues(QStringLiteral("word"), QUrl::FullyDecoded);
    // Queued, so the window opens after the request handler has returned. The values are captured
    // as copies because the job may be gone by then.
    QMetaObject::invokeMethod(this, [this, file, page = request.page, words] { read(file, page, words); },
                              Qt::QueuedConnection);
}

void PackageReading::answerSearch(QWebEngineUrlRequestJob *job)
{
    // Each search brings the index up to date first; that takes a moment
    // unless files changed, and the first time longer, with progress shown.
    packageSearch()->refresh();
    const QPointer<QWebEngineUrlRequestJob> waiting(job);
    m_waiting.append(waiting);
    // The timer and refreshed() compete for the job, and the one that takes it out of m_waiting
    // answers it. A refresh done after 100 ms has emptied the list, so removeAll() gives 0 here
    // and no second reply is sent.
    QTimer::singleShot(refreshWait, this, [this, waiting] {
        if (waiting && m_waiting.removeAll(waiting) > 0)
            replyWithProgress(waiting);
    });
}

void PackageReading::replyWithResults(QWebEngineUrlRequestJob *job)
{
    const QString terms = SearchPage::termsOf(job->requestUrl());
    SearchPage::Outcome outcome;
    outcome.terms = terms;
    // The search itself can find the index damaged and start a refresh, so isRefreshing() is asked
    // after it, not before.
    outcome.results = m_search->search(terms);
    if (m_search->isRefreshing()) { // the index was damaged and is being made anew
        replyWithProgress(job);
        return;
    }
    outcome.damagedFiles = m_search->damagedFiles();
    outcome.notice = m_search->notice();
    if (!m_search->error().isEmpty())
        outcome.notice += (outcome.notice.isEmpty() ? QString() : QStringLiteral(" "))
                          + tr("The search index could not be brought up to date: %1.").arg(m_search->error());
    reply(job, SearchPage::resultsPage(outcome));
}

void PackageReading::replyWithProgress(QWebEngineUrlRequestJob *job)
{
    reply(job, SearchPage::progressPage(SearchPage::termsOf(job->requestUrl()), m_search->done(), m_search->total(),
                                        m_search->notice()));
}

void PackageReading::refreshed()
{
    // The list is emptied before the replies, so a timer that fires later finds its job taken.
    // Jobs the browser dropped meanwhile are null and skipped.
    const QList<QPointer<QWebEngineUrlRequestJob>> waiting = std::exchange(m_waiting, {});
    for (const QPointer<QWebEngineUrlRequestJob> &job : waiting)
        if (job)
            replyWithResults(job);
    if (!m_statusBar)
        return;
    // A notice replaces the progress text for 15 seconds. Without one the bar is cleared only if
    // showProgress() wrote to it, so other messages are left alone.
    if (!m_search->notice().isEmpty())
        m_statusBar->showMessage(m_search->notice(), 15000);
    else if (m_showingProgress)
        m_statusBar->clearMessage();
    m_showingProgress = false;
}

void PackageReading::showProgress(int done, int total)
{
    if (!m_statusBar || total <= 0)
        return;
    // English digit grouping whatever the system's locale, to match the sentence: 1234 is shown as
    // 1,234.
    const QLocale english(QLocale::English);
    m_statusBar->showMessage(
        tr("Building the search index: %1 of %2 files read.").arg(english.toString(done), english.toString(total)));
    m_showingProgress = true;
}
