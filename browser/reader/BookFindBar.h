#pragma once

#include "BookFinder.h"
#include "BookWorker.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class PdfPageView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QTimer;
class QWidget;

// The reader's find bar over BookFinder: the text, next and previous, the
// match count ("2 of 7", "12 of 340…" while the book is read) and the marks
// on the pages. A find starts once typing pauses; each page's matches are
// merged in page order as they come, the first shown at once.
class BookFindBar : public QObject
{
    Q_OBJECT
public:
    struct Controls {
        QWidget *bar;
        QLineEdit *text;
        QLabel *count;
        QCheckBox *matchCase;
        QCheckBox *wholeWords;
    };
    BookFindBar(const Controls &controls, PdfPageView *pages, QObject *parent = nullptr);

    // The book to find in, of `pages` pages (none: no book).
    void setBook(BookWorker *worker, int pages);
    // Shows the bar with the focus in its text; finds what it holds.
    void open();
    void close();
    void next();
    void previous();
    // Shows the bar holding `words` (from a search hit: any of them is a
    // match until the text is edited) and finds them.
    void findWords(const QStringList &words);
    // Finds the bar's text again (another book, or the same one changed).
    void findAgain();
    QStringList words() const { return m_words; }
    bool isFinding() const { return m_finder->isRunning(); }

    // How long the bar waits after a key before it starts to find.
    static constexpr int delay = 150; // ms

private:
    void textEdited();
    void run();
    void addMatches(int page, const QList<BookFinder::Match> &matches);
    void placeMatches(int page, const QList<BookFinder::Match> &matches);
    void showCount();
    void showMatch(int index);
    void clear();

    Controls m_controls;
    PdfPageView *m_pages;
    BookFinder *m_finder;
    QPointer<BookWorker> m_worker;
    int m_pageCount = 0;
    QTimer *m_delay;
    QTimer *m_marksDue;
    QStringList m_words; // from a search hit
    QList<BookFinder::Match> m_matches; // in page order
    int m_match = -1;
    int m_placeDue = -1; // the match shown, brought into view once placed
};
