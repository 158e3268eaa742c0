#pragma once

#include "BookFindBar.h"
#include "BookLinks.h"
#include "BookWorker.h"
#include "LinkHistory.h"
#include "PdfPageView.h"
#include "ui_frmReader.h"

#include <QMainWindow>

class BookShelf;
class BookThumbnails;
class QComboBox;
class QFileSystemWatcher;
class QLabel;
class QPrinter;
class QStandardItemModel;
class QSpinBox;
class QTimer;

// The reader of the package's eBooks: the pages of one PDF below each other,
// its table of contents, page turning and zoom, and a find bar with a match
// count. Each book reopens at the last page read; a book changed on disk is
// opened again. The book is parsed and drawn by a worker process of its own
// (BookWorker), within a time and memory limit: a book past them is named
// in the window and costs nothing more. Nothing here waits for the worker.
// A link in the book goes to its place, Alt+Left back to where the reader
// was and Alt+Right forward again; web and mail links go to the system.
// Everything works from the keyboard: PgUp/PgDn, Home/End, Ctrl+F, Enter and
// Shift+Enter in the find bar, Escape (closes the book list or the find bar,
// then the window).
class frmReader : public QMainWindow, public Ui::frmReader
{
    Q_OBJECT
public:
    // Offers the PDFs in `programFolder`/ebooks in its book list.
    explicit frmReader(const QString &programFolder, QWidget *parent = nullptr);
    ~frmReader() override;

    // Opens the PDF `file` at `page` (1-based; 0: the last page read of that
    // book). With `words`, the find bar opens with them and marks them, the
    // first from that page on shown. The book is shown once its worker has
    // loaded it (bookOpened() follows); a file that is not a readable PDF,
    // or one past the worker's limits, gets a message in the window. Returns
    // false when the book is refused at once (it leads out of the program
    // folder).
    bool openBook(const QString &file, int page = 0, const QStringList &words = {});
    // Whether a book is being loaded.
    bool isOpening() const { return m_opening; }
    QString book() const { return m_file; }
    // The book to show when none is asked for: the one read last if it is
    // still listed, else the first listed.
    QString bookToOpen() const;
    // 1-based; 0 when no book is shown.
    int currentPage() const;
    int pageCount() const;
    // Whether a find is still reading the book.
    bool isFinding() const { return m_find->isFinding(); }

    // How long the find bar waits after a key before it starts to find.
    static constexpr int findDelay = BookFindBar::delay; // ms

    QComboBox *BookList = nullptr;
    QSpinBox *PageNumber = nullptr;
    QLabel *PageCount = nullptr;
    QLabel *StatusText = nullptr;
    BookThumbnails *PageThumbnails = nullptr;

public slots:
    void goToPage(int page); // 1-based
    void zoomIn();
    void zoomOut();
    void openFind();
    void closeFind();
    void findNext();
    void findPrevious();
    // Book > Print: the print dialog, then the pages chosen.
    void printBook();
    // Prints the printer's page range (all pages when none) as pictures
    // fitted to the paper; returns whether the printer took them.
    bool printTo(QPrinter *printer);
    // Reads the program folder's books again into the book list.
    void listBooks();
    // Follows a link: in the book to its place (Back returns), out of it
    // through the system, web and mail addresses only.
    void followLink(const BookLinks::Link &link);
    // Alt+Left / Alt+Right: the place before the last link followed, and
    // back again.
    void goBack();
    void goForward();

signals:
    // The page shown changed (1-based).
    void pageChanged(int page);
    // The book asked for is shown (true) or its message is (false).
    void bookOpened(bool shown);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupControls();
    void setupFind();
    void setupKeyboard();
    void setupLinks();
    void showLink(const BookLinks::Link &link);
    void showHistory();
    void showPage(int page);
    void showZoom();
    void showStatus();
    void bookChangedOnDisk();
    void showBooks();
    void setBookActionsEnabled(bool enabled);
    bool load(const QString &file, int page, const QStringList &words, const QString &password);
    void bookLoaded(const BookWorker::Opened &opened, int page, const QStringList &words, bool passwordTried);
    void askPassword(int page, const QStringList &words, bool again);
    void bookFailed(BookWorker::Failure why);
    void showMessage(const QString &reason);
    void closeWorker();
    // The setting that names the book read last.
    static inline const QString lastBookKey = QStringLiteral("LastBook");

    QString m_folder;
    QString m_file;
    bool m_opening = false;
    BookWorker *m_worker = nullptr;
    BookWorker *m_spare = nullptr; // started ahead for the next book
    void startSpare();
    int m_pages = 0; // of the book shown; 0 when none is
    QString m_title;
    QStandardItemModel *m_contents = nullptr;
    BookShelf *m_shelf = nullptr;
    QFileSystemWatcher *m_watcher = nullptr;
    QTimer *m_reloadDue = nullptr;
    QString m_stamp; // the book's time of change and size when opened
    QString m_notice; // said once in the status bar, after the page

    BookLinks *m_links = nullptr;
    LinkHistory m_history;

    BookFindBar *m_find = nullptr;
};
