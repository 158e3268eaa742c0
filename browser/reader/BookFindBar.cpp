#include "BookFindBar.h"

#include "PdfPageView.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

BookFindBar::BookFindBar(const Controls &controls, PdfPageView *pages, QObject *parent)
    : QObject(parent)
    , m_controls(controls)
    , m_pages(pages)
    , m_finder(new BookFinder(this))
{
    connect(m_finder, &BookFinder::pageSearched, this,
            [this](int page, const QList<BookFinder::Match> &matches) { addMatches(page, matches); });
    connect(m_finder, &BookFinder::finished, this, &BookFindBar::showCount);
    connect(m_finder, &BookFinder::pagePlaced, this, &BookFindBar::placeMatches);
    // A find starts once typing pauses; each key restarts the wait.
    m_delay = new QTimer(this);
    m_delay->setSingleShot(true);
    m_delay->setTimerType(Qt::PreciseTimer); // a coarse one may fire 5 % late
    m_delay->setInterval(delay);
    connect(m_delay, &QTimer::timeout, this, &BookFindBar::run);
    // The marks of many matches are handed to the pages a few times a second.
    m_marksDue = new QTimer(this);
    m_marksDue->setSingleShot(true);
    m_marksDue->setInterval(100);
    connect(m_marksDue, &QTimer::timeout, this, [this] { m_pages->setMarks(m_matches, m_match); });
    connect(m_controls.text, &QLineEdit::textChanged, this, &BookFindBar::textEdited);
    connect(m_controls.text, &QLineEdit::returnPressed, this, &BookFindBar::next);
    for (QCheckBox *option : {m_controls.matchCase, m_controls.wholeWords})
        connect(option, &QCheckBox::toggled, this, [this] {
            if (m_controls.bar->isVisible())
                run();
        });
}

void BookFindBar::setBook(BookWorker *worker, int pages)
{
    m_worker = worker;
    m_pageCount = worker ? pages : 0;
    clear();
    if (!worker)
        m_controls.count->clear();
}

void BookFindBar::clear()
{
    m_delay->stop();
    m_marksDue->stop();
    m_finder->cancel();
    m_matches.clear();
    m_match = -1;
    m_placeDue = -1;
    m_pages->setMarks({}, -1);
}

void BookFindBar::open()
{
    if (m_pageCount == 0)
        return;
    m_controls.bar->show();
    m_controls.text->setFocus(Qt::ShortcutFocusReason);
    m_controls.text->selectAll();
    if (m_matches.isEmpty() && !m_finder->isRunning())
        run();
}

void BookFindBar::close()
{
    m_controls.bar->hide();
    clear();
    m_words.clear();
    m_pages->setFocus();
}

void BookFindBar::findWords(const QStringList &words)
{
    m_words = words;
    {
        const QSignalBlocker quiet(m_controls.text);
        m_controls.text->setText(words.join(QLatin1Char(' ')));
    }
    m_controls.bar->show();
    run();
}

void BookFindBar::findAgain()
{
    if (m_controls.bar->isVisible())
        run();
}

void BookFindBar::textEdited()
{
    // What the user types is found as typed: words from a search hit no more.
    m_words.clear();
    m_finder->cancel();
    if (m_controls.text->text().trimmed().isEmpty()) {
        run();
        return;
    }
    m_controls.count->clear();
    m_delay->start();
}

void BookFindBar::run()
{
    clear();
    const QString text = m_controls.text->text();
    if (text.trimmed().isEmpty() || m_pageCount == 0) {
        m_controls.count->clear();
        return;
    }
    BookFinder::Options options;
    options.matchCase = m_controls.matchCase->isChecked();
    options.wholeWords = m_controls.wholeWords->isChecked();
    m_finder->start(m_worker, m_pageCount, m_words.isEmpty() ? QStringList{text} : m_words, m_pages->currentPage(),
                    options);
    showCount();
}

void BookFindBar::addMatches(int page, const QList<BookFinder::Match> &matches)
{
    if (!matches.isEmpty()) {
        const auto at = std::lower_bound(m_matches.cbegin(), m_matches.cend(), page,
                                         [](const BookFinder::Match &match, int p) { return match.page < p; });
        const int place = int(at - m_matches.cbegin());
        m_matches.insert(place, matches.size(), {});
        std::copy(matches.cbegin(), matches.cend(), m_matches.begin() + place);
        if (m_match >= place)
            m_match += int(matches.size());
        if (m_placeDue >= place)
            m_placeDue += int(matches.size());
        // The pages are read from the one shown on: the first match found is
        // the one to show.
        if (m_match < 0) {
            showMatch(place);
            return;
        }
        if (!m_marksDue->isActive())
            m_marksDue->start();
    }
    showCount();
}

void BookFindBar::placeMatches(int page, const QList<BookFinder::Match> &matches)
{
    const auto at = std::lower_bound(m_matches.begin(), m_matches.end(), page,
                                     [](const BookFinder::Match &match, int p) { return match.page < p; });
    const qsizetype place = at - m_matches.begin();
    if (place + matches.size() > m_matches.size())
        return;
    std::copy(matches.cbegin(), matches.cend(), m_matches.begin() + place);
    // The match shown before it had its place is brought into view now,
    // unless the reader has gone to another page meanwhile.
    if (m_placeDue >= place && m_placeDue < place + matches.size()) {
        QRectF area;
        for (const QRectF &rectangle : m_matches.at(m_placeDue).rectangles)
            area = area.united(rectangle);
        if (m_pages->currentPage() == page && m_placeDue == m_match)
            m_pages->goToPage(page, area);
        m_placeDue = -1;
    }
    if (!m_marksDue->isActive())
        m_marksDue->start();
}

void BookFindBar::showCount()
{
    const bool finding = m_finder->isRunning();
    if (m_matches.isEmpty()) {
        m_controls.count->setText(finding ? tr("Finding\u2026") : tr("No matches"));
        return;
    }
    m_controls.count->setText(tr("%1 of %2%3")
                                  .arg(m_match + 1)
                                  .arg(m_matches.size())
                                  .arg(finding ? QStringLiteral("\u2026") : QString()));
    if (!finding) {
        m_marksDue->stop();
        m_pages->setMarks(m_matches, m_match);
    }
}

void BookFindBar::showMatch(int index)
{
    m_match = index;
    const BookFinder::Match &match = m_matches.at(index);
    // A match not yet placed is placed ahead of the others; its page shows
    // meanwhile.
    m_placeDue = -1;
    if (match.rectangles.isEmpty()) {
        m_placeDue = index;
        m_finder->placeNow(match.page);
    }
    showCount();
    m_pages->setMarks(m_matches, index);
    QRectF area;
    for (const QRectF &rectangle : match.rectangles)
        area = area.united(rectangle);
    m_pages->goToPage(match.page, area);
}

void BookFindBar::next()
{
    if (m_delay->isActive()) // Enter before the pause: find now
        run();
    if (!m_controls.bar->isVisible() || (m_matches.isEmpty() && !m_finder->isRunning())) {
        open();
        return;
    }
    if (!m_matches.isEmpty())
        showMatch((m_match + 1) % int(m_matches.size()));
}

void BookFindBar::previous()
{
    if (m_delay->isActive())
        run();
    if (!m_controls.bar->isVisible() || (m_matches.isEmpty() && !m_finder->isRunning())) {
        open();
        return;
    }
    if (!m_matches.isEmpty())
        showMatch((m_match - 1 + int(m_matches.size())) % int(m_matches.size()));
}
