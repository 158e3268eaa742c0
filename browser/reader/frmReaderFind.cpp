// The reader's find bar: the book is searched by its worker while the
// window goes on; each page's matches are merged in page order as they
// come, the first shown at once and the count growing.

#include "frmReader.h"

#include <QKeyEvent>
#include <QTimer>

void frmReader::setupFind()
{
    m_finder = new BookFinder(this);
    connect(m_finder, &BookFinder::pageSearched, this, &frmReader::addMatches);
    connect(m_finder, &BookFinder::finished, this, &frmReader::showFindCount);
    connect(m_finder, &BookFinder::pagePlaced, this, &frmReader::placeMatches);
    // A find starts once typing pauses; each key restarts the wait.
    m_findDelay = new QTimer(this);
    m_findDelay->setSingleShot(true);
    m_findDelay->setTimerType(Qt::PreciseTimer); // a coarse one may fire 5 % late
    m_findDelay->setInterval(findDelay);
    connect(m_findDelay, &QTimer::timeout, this, &frmReader::runFind);
    // The marks of many matches are handed to the pages a few times a second.
    m_marksDue = new QTimer(this);
    m_marksDue->setSingleShot(true);
    m_marksDue->setInterval(100);
    connect(m_marksDue, &QTimer::timeout, this, [this] { PageView->setMarks(m_matches, m_match); });

    connect(mnuFindInBook, &QAction::triggered, this, &frmReader::openFind);
    connect(mnuFindNextMatch, &QAction::triggered, this, &frmReader::findNext);
    connect(mnuFindPreviousMatch, &QAction::triggered, this, &frmReader::findPrevious);
    connect(FindText, &QLineEdit::textChanged, this, &frmReader::findTextEdited);
    connect(FindText, &QLineEdit::returnPressed, this, &frmReader::findNext);
    connect(FindNext, &QPushButton::clicked, this, &frmReader::findNext);
    connect(FindPrevious, &QPushButton::clicked, this, &frmReader::findPrevious);
    connect(FindClose, &QPushButton::clicked, this, &frmReader::closeFind);
}

void frmReader::openFind()
{
    if (pageCount() == 0)
        return;
    FindBar->show();
    FindText->setFocus(Qt::ShortcutFocusReason);
    FindText->selectAll();
    if (m_matches.isEmpty() && !m_finder->isRunning())
        runFind();
}

void frmReader::closeFind()
{
    FindBar->hide();
    m_findDelay->stop();
    m_finder->cancel();
    m_matches.clear();
    m_match = -1;
    m_findWords.clear();
    PageView->setMarks({}, -1);
    PageView->setFocus();
}

void frmReader::findTextEdited()
{
    // What the user types is found as typed: words from a search hit no more.
    m_findWords.clear();
    m_finder->cancel();
    if (FindText->text().trimmed().isEmpty()) {
        runFind();
        return;
    }
    FindCount->clear();
    m_findDelay->start();
}

void frmReader::runFind()
{
    m_findDelay->stop();
    m_finder->cancel();
    m_marksDue->stop();
    m_matches.clear();
    m_match = -1;
    PageView->setMarks({}, -1);
    const QString text = FindText->text();
    if (text.trimmed().isEmpty() || pageCount() == 0) {
        FindCount->clear();
        return;
    }
    m_finder->start(m_worker, m_pages, m_findWords.isEmpty() ? QStringList{text} : m_findWords, PageView->currentPage());
    showFindCount();
}

void frmReader::addMatches(int page, const QList<BookFinder::Match> &matches, int, int)
{
    if (!matches.isEmpty()) {
        const auto at = std::lower_bound(m_matches.cbegin(), m_matches.cend(), page,
                                         [](const BookFinder::Match &match, int p) { return match.page < p; });
        const int place = int(at - m_matches.cbegin());
        m_matches.insert(place, matches.size(), {});
        std::copy(matches.cbegin(), matches.cend(), m_matches.begin() + place);
        if (m_match >= place)
            m_match += int(matches.size());
        // The pages are read from the one shown on: the first match found is
        // the one to show.
        if (m_match < 0) {
            showMatch(place);
            return;
        }
        if (!m_marksDue->isActive())
            m_marksDue->start();
    }
    showFindCount();
}

void frmReader::placeMatches(int page, const QList<BookFinder::Match> &matches)
{
    const auto at = std::lower_bound(m_matches.begin(), m_matches.end(), page,
                                     [](const BookFinder::Match &match, int p) { return match.page < p; });
    const qsizetype place = at - m_matches.begin();
    if (place + matches.size() > m_matches.size())
        return;
    std::copy(matches.cbegin(), matches.cend(), m_matches.begin() + place);
    if (!m_marksDue->isActive())
        m_marksDue->start();
}

void frmReader::showFindCount()
{
    const bool finding = m_finder->isRunning();
    if (m_matches.isEmpty()) {
        FindCount->setText(finding ? tr("Finding\u2026") : tr("No matches"));
        return;
    }
    FindCount->setText(tr("%1 of %2%3")
                           .arg(m_match + 1)
                           .arg(m_matches.size())
                           .arg(finding ? QStringLiteral("\u2026") : QString()));
    if (!finding) {
        m_marksDue->stop();
        PageView->setMarks(m_matches, m_match);
    }
}

void frmReader::showMatch(int index)
{
    m_match = index;
    // The match shown is placed ahead of the others when the finder has not
    // placed it yet; the view goes to its page meanwhile.
    if (m_matches.at(index).rectangles.isEmpty())
        m_finder->placeNow(m_matches.at(index).page);
    showFindCount();
    PageView->setMarks(m_matches, index);
    const BookFinder::Match &match = m_matches.at(index);
    QRectF place;
    for (const QRectF &rectangle : match.rectangles)
        place = place.united(rectangle);
    PageView->goToPage(match.page, place);
}

void frmReader::findNext()
{
    if (m_findDelay->isActive()) // Enter before the pause: find now
        runFind();
    if (!FindBar->isVisible() || (m_matches.isEmpty() && !m_finder->isRunning())) {
        openFind();
        return;
    }
    if (!m_matches.isEmpty())
        showMatch((m_match + 1) % int(m_matches.size()));
}

void frmReader::findPrevious()
{
    if (m_findDelay->isActive())
        runFind();
    if (!FindBar->isVisible() || (m_matches.isEmpty() && !m_finder->isRunning())) {
        openFind();
        return;
    }
    if (!m_matches.isEmpty())
        showMatch((m_match - 1 + int(m_matches.size())) % int(m_matches.size()));
}
