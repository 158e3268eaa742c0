#pragma once

#include "ui_frmReader.h"

#include <QMainWindow>

class QComboBox;
class QLabel;
class QPdfBookmarkModel;
class QPdfDocument;
class QSpinBox;

// The reader of the package's eBooks: the pages of one PDF below each other,
// its table of contents, page turning and zoom, and a find bar with a match
// count. Each book reopens at the last page read. Everything works from the
// keyboard: PgUp/PgDn, Home/End, Ctrl+F, Enter and Shift+Enter in the find
// bar, Escape (closes the find bar, then the window).
class frmReader : public QMainWindow, public Ui::frmReader
{
    Q_OBJECT
public:
    // Offers the PDFs in `programFolder`/ebooks in its book list.
    explicit frmReader(const QString &programFolder, QWidget *parent = nullptr);
    ~frmReader() override;

    // Shows the PDF `file` at `page` (1-based; 0: the last page read of that
    // book). A file that is not a readable PDF gets a message in the window;
    // returns whether the book is shown.
    bool openBook(const QString &file, int page = 0);
    QString book() const { return m_file; }
    // 1-based; 0 when no book is shown.
    int currentPage() const;
    int pageCount() const;

    QComboBox *BookList = nullptr;
    QSpinBox *PageNumber = nullptr;
    QLabel *PageCount = nullptr;
    QLabel *StatusText = nullptr;

public slots:
    void goToPage(int page); // 1-based
    void zoomIn();
    void zoomOut();
    void openFind();
    void closeFind();
    void findNext();
    void findPrevious();

signals:
    // The page shown changed (1-based).
    void pageChanged(int page);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupControls();
    void setupKeyboard();
    void listBooks();
    void showPage(int page);
    void showZoom();
    void runFind();
    void showMatch(int index);
    void setBookActionsEnabled(bool enabled);

    QString m_folder;
    QString m_file;
    bool m_opening = false;
    QPdfDocument *m_document = nullptr;
    QPdfBookmarkModel *m_contents = nullptr;
    QStringList m_pageTexts; // read at the first find
    struct Match {
        int page = 0;
        QList<QRectF> rectangles;
    };
    QList<Match> m_matches;
    int m_match = -1;
};
