#include "SearchAnswer.h"

#include "PackageSearch.h"
#include "SearchPage.h"

#include <QLocale>
#include <QTimer>

namespace {

constexpr int noticeTime = 15000; // ms

} // namespace

SearchAnswer::SearchAnswer(const QString &folder, const TextWorkers::Program &workers, QObject *parent)
    : QObject(parent)
    , m_folder(folder)
    , m_workers(workers)
{
}

SearchAnswer::~SearchAnswer() = default;

PackageSearch *SearchAnswer::packageSearch()
{
    if (!m_search) {
        m_search = new PackageSearch(m_folder, PackageSearch::indexPathFor(m_folder), m_workers, this);
        connect(m_search, &PackageSearch::progressChanged, this, &SearchAnswer::showProgress);
        connect(m_search, &PackageSearch::refreshed, this, &SearchAnswer::refreshed);
    }
    return m_search;
}

void SearchAnswer::answer(const QUrl &address, Reply reply)
{
    // Each search brings the index up to date first; that takes a moment
    // unless files changed, and the first time longer, with progress shown.
    packageSearch()->refresh();
    // The one view's page has been replaced by this one: what it waited for
    // is not looked for any more.
    for (const Waiting &earlier : std::exchange(m_waiting, {}))
        earlier.reply({});
    const int id = ++m_lastId;
    m_waiting.append({id, address, std::move(reply)});
    QTimer::singleShot(refreshWait, this, [this, id] {
        for (qsizetype i = 0; i < m_waiting.size(); ++i) {
            if (m_waiting.at(i).id == id) {
                replyWithProgress(m_waiting.takeAt(i));
                return;
            }
        }
    });
}

// The search runs on the index's thread; a later one replaces it, and the
// page that asked is then answered with nothing (the view has left it).
void SearchAnswer::replyWithResults(const Waiting &waiting)
{
    const QString terms = SearchPage::termsOf(waiting.address);
    const int start = SearchPage::startOf(waiting.address);
    m_search->search(terms, start, SearchPage::resultsPerPage,
                     [this, waiting, terms, start](const PackageSearch::Answer &answer) {
                         if (answer.superseded) {
                             waiting.reply({});
                             return;
                         }
                         if (answer.rebuilding) { // the index was damaged and is being made anew
                             replyWithProgress(waiting);
                             return;
                         }
                         SearchPage::Outcome outcome;
                         outcome.terms = terms;
                         outcome.start = start;
                         outcome.results = answer.results;
                         outcome.damagedFiles = m_search->damagedFiles();
                         outcome.slowFiles = m_search->slowFiles();
                         outcome.lockedFiles = m_search->lockedFiles();
                         outcome.cutFiles = m_search->cutFiles();
                         outcome.notice = m_search->notice();
                         m_search->noticeShown();
                         if (!m_search->error().isEmpty())
                             outcome.notice += (outcome.notice.isEmpty() ? QString() : QStringLiteral(" "))
                                               + tr("The search index could not be brought up to date: %1.")
                                                     .arg(m_search->error());
                         waiting.reply(SearchPage::resultsPage(outcome));
                     });
}

void SearchAnswer::replyWithProgress(const Waiting &waiting)
{
    waiting.reply(SearchPage::progressPage(SearchPage::termsOf(waiting.address), m_search->done(), m_search->total(),
                                           m_search->notice()));
}

void SearchAnswer::refreshed()
{
    // The status bar first: the results page marks the notice shown.
    if (!m_search->notice().isEmpty())
        emit statusMessage(m_search->notice(), noticeTime);
    else if (m_showingProgress)
        emit statusMessage(QString(), 0);
    m_showingProgress = false;
    // The list is emptied before any reply runs, so a request added meanwhile waits for its own
    // refresh and does not disturb this loop.
    const QList<Waiting> waiting = std::exchange(m_waiting, {});
    for (const Waiting &page : waiting)
        replyWithResults(page);
}

void SearchAnswer::showProgress(int done, int total)
{
    if (total <= 0)
        return;
    const QLocale english(QLocale::English);
    emit statusMessage(
        tr("Building the search index: %1 of %2 files read.").arg(english.toString(done), english.toString(total)), 0);
    m_showingProgress = true;
}
