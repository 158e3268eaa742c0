#include "frmReader.h"

#include "OnScreen.h"
#include "SettingsStore.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPdfBookmarkModel>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QShortcut>
#include <QSpinBox>
#include <QToolButton>

namespace {

// Pixels per point of the zoom steps.
constexpr qreal zoomSteps[] = {0.5, 0.67, 0.8, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};
// Books whose titles the list reads from the files; beyond, it shows names.
constexpr int titledBooks = 200;

QString pdfTitle(QPdfDocument &document, const QString &fallback)
{
    const QString title = document.metaData(QPdfDocument::MetaDataField::Title).toString().simplified();
    return title.isEmpty() ? fallback : title;
}

} // namespace

frmReader::frmReader(const QString &programFolder, QWidget *parent)
    : QMainWindow(parent)
    , m_folder(programFolder)
{
    setupUi(this);
    setWindowFlag(Qt::Window);
    corvane::keepOnScreen(this); // frame inside the screen, smaller where needed
    m_document = new QPdfDocument(this);
    m_contents = new QPdfBookmarkModel(this);
    m_contents->setDocument(m_document);
    PageView->setDocument(m_document);
    ContentsTree->setModel(m_contents);
    ReaderSplitter->setStretchFactor(1, 1); // the pages take the spare width
    setupControls();
    setupKeyboard();
    listBooks();
    FindBar->hide();
    ContentsTree->hide();
    setBookActionsEnabled(false);
}

frmReader::~frmReader() = default;

void frmReader::setupControls()
{
    BookList = new QComboBox(ReaderToolbar);
    BookList->setObjectName(QStringLiteral("BookList"));
    BookList->setAccessibleName(tr("Book"));
    BookList->setMaximumWidth(240);
    BookList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    BookList->setMinimumContentsLength(18);
    ReaderToolbar->insertWidget(mnuPreviousPage, BookList);
    ReaderToolbar->insertSeparator(mnuPreviousPage);

    auto *pageLabel = new QLabel(tr("Page"), ReaderToolbar);
    pageLabel->setObjectName(QStringLiteral("PageLabel"));
    pageLabel->setContentsMargins(6, 0, 4, 0);
    PageNumber = new QSpinBox(ReaderToolbar);
    PageNumber->setObjectName(QStringLiteral("PageNumber"));
    PageNumber->setAccessibleName(tr("Page number"));
    PageNumber->setKeyboardTracking(false);
    PageNumber->setRange(1, 1);
    pageLabel->setBuddy(PageNumber);
    PageCount = new QLabel(ReaderToolbar);
    PageCount->setObjectName(QStringLiteral("PageCount"));
    PageCount->setTextFormat(Qt::PlainText);
    PageCount->setContentsMargins(4, 0, 6, 0);
    ReaderToolbar->insertWidget(mnuZoomOut, pageLabel);
    ReaderToolbar->insertWidget(mnuZoomOut, PageNumber);
    ReaderToolbar->insertWidget(mnuZoomOut, PageCount);
    ReaderToolbar->insertSeparator(mnuZoomOut);
    if (auto *more = ReaderToolbar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button")))
        more->setAccessibleName(tr("More toolbar buttons"));
    for (QToolButton *clear : FindText->findChildren<QToolButton *>())
        clear->setAccessibleName(tr("Clear the find text"));

    StatusText = new QLabel(ReaderStatus);
    StatusText->setObjectName(QStringLiteral("StatusText"));
    StatusText->setTextFormat(Qt::PlainText);
    ReaderStatus->addWidget(StatusText, 1);

    connect(mnuReaderClose, &QAction::triggered, this, &QWidget::close);
    connect(mnuPreviousPage, &QAction::triggered, this, [this] { goToPage(currentPage() - 1); });
    connect(mnuNextPage, &QAction::triggered, this, [this] { goToPage(currentPage() + 1); });
    connect(mnuFirstPage, &QAction::triggered, this, [this] { goToPage(1); });
    connect(mnuLastPage, &QAction::triggered, this, [this] { goToPage(pageCount()); });
    connect(mnuGoToPage, &QAction::triggered, this, [this] {
        PageNumber->setFocus(Qt::ShortcutFocusReason);
        PageNumber->selectAll();
    });
    connect(mnuZoomIn, &QAction::triggered, this, &frmReader::zoomIn);
    connect(mnuZoomOut, &QAction::triggered, this, &frmReader::zoomOut);
    connect(mnuFitWidth, &QAction::triggered, this, [this] { PageView->setZoom(QPdfView::ZoomMode::FitToWidth); });
    connect(mnuFitPage, &QAction::triggered, this, [this] { PageView->setZoom(QPdfView::ZoomMode::FitInView); });
    connect(mnuContents, &QAction::toggled, ContentsTree, &QWidget::setVisible);
    connect(mnuFindInBook, &QAction::triggered, this, &frmReader::openFind);
    connect(mnuFindNextMatch, &QAction::triggered, this, &frmReader::findNext);
    connect(mnuFindPreviousMatch, &QAction::triggered, this, &frmReader::findPrevious);

    connect(FindText, &QLineEdit::textChanged, this, &frmReader::runFind);
    connect(FindText, &QLineEdit::returnPressed, this, &frmReader::findNext);
    connect(FindNext, &QPushButton::clicked, this, &frmReader::findNext);
    connect(FindPrevious, &QPushButton::clicked, this, &frmReader::findPrevious);
    connect(FindClose, &QPushButton::clicked, this, &frmReader::closeFind);

    connect(PageNumber, &QSpinBox::valueChanged, this, [this](int page) {
        if (page != currentPage())
            goToPage(page);
    });
    connect(BookList, &QComboBox::activated, this, [this](int index) {
        const QString file = BookList->itemData(index).toString();
        if (file != m_file)
            openBook(file);
    });
    const auto openEntry = [this](const QModelIndex &entry) {
        goToPage(entry.data(int(QPdfBookmarkModel::Role::Page)).toInt() + 1);
    };
    connect(ContentsTree, &QAbstractItemView::activated, this, openEntry);
    connect(ContentsTree, &QAbstractItemView::clicked, this, openEntry);
    connect(PageView->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this, &frmReader::showPage);
    connect(PageView, &QPdfView::zoomModeChanged, this, &frmReader::showZoom);
    connect(PageView, &QPdfView::zoomFactorChanged, this, &frmReader::showZoom);
}

void frmReader::setupKeyboard()
{
    mnuPreviousPage->setShortcut(Qt::Key_PageUp);
    mnuNextPage->setShortcut(Qt::Key_PageDown);
    mnuFirstPage->setShortcuts({QKeySequence(Qt::Key_Home), QKeySequence(Qt::CTRL | Qt::Key_Home)});
    mnuLastPage->setShortcuts({QKeySequence(Qt::Key_End), QKeySequence(Qt::CTRL | Qt::Key_End)});
    mnuGoToPage->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    mnuZoomIn->setShortcuts({QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    mnuZoomOut->setShortcut(QKeySequence::ZoomOut);
    mnuFindInBook->setShortcut(QKeySequence::Find);
    mnuFindNextMatch->setShortcut(Qt::Key_F3);
    mnuFindPreviousMatch->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    mnuReaderClose->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    // Escape closes the find bar, and with none open the window.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setObjectName(QStringLiteral("EscapeKey"));
    connect(escape, &QShortcut::activated, this, [this] {
        if (FindBar->isVisible())
            closeFind();
        else
            close();
    });
    FindText->installEventFilter(this);
    setTabOrder(BookList, PageNumber);
    setTabOrder(PageNumber, PageView);
    setTabOrder(PageView, ContentsTree);
    setTabOrder(ContentsTree, FindText);
    setTabOrder(FindText, FindPrevious);
    setTabOrder(FindPrevious, FindNext);
    setTabOrder(FindNext, FindClose);
}

bool frmReader::eventFilter(QObject *watched, QEvent *event)
{
    // Shift+Enter in the find box: the match before.
    if (watched == FindText && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() & Qt::ShiftModifier) {
            findPrevious();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmReader::listBooks()
{
    const QFileInfoList books = QDir(m_folder + QStringLiteral("/ebooks"))
                                    .entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    for (const QFileInfo &book : books) {
        QString title = book.fileName();
        if (books.size() <= titledBooks) {
            QPdfDocument document;
            if (document.load(book.absoluteFilePath()) == QPdfDocument::Error::None)
                title = pdfTitle(document, title);
        }
        BookList->addItem(title, book.absoluteFilePath());
    }
}

void frmReader::setBookActionsEnabled(bool enabled)
{
    for (QAction *action : {mnuPreviousPage, mnuNextPage, mnuFirstPage, mnuLastPage, mnuGoToPage, mnuZoomIn,
                            mnuZoomOut, mnuFitWidth, mnuFitPage, mnuFindInBook, mnuFindNextMatch,
                            mnuFindPreviousMatch})
        action->setEnabled(enabled);
    PageNumber->setEnabled(enabled);
}

bool frmReader::openBook(const QString &file, int page)
{
    m_opening = true;
    m_matches.clear();
    m_pageTexts.clear();
    PageView->setMarks({}, -1);
    m_document->close();
    const QFileInfo info(file);
    m_file = info.absoluteFilePath();
    int listed = BookList->findData(m_file);
    if (listed < 0) {
        BookList->addItem(info.fileName(), m_file);
        listed = BookList->count() - 1;
    }
    BookList->setCurrentIndex(listed);

    const QPdfDocument::Error error = m_document->load(m_file);
    if (error != QPdfDocument::Error::None || m_document->status() != QPdfDocument::Status::Ready
        || m_document->pageCount() < 1) {
        QString reason;
        switch (error) {
        case QPdfDocument::Error::FileNotFound:
            reason = tr("\u201C%1\u201D cannot be found. It may have been moved or deleted.");
            break;
        case QPdfDocument::Error::IncorrectPassword:
        case QPdfDocument::Error::UnsupportedSecurityScheme:
            reason = tr("\u201C%1\u201D is locked with a password and cannot be shown.");
            break;
        default:
            reason = tr("\u201C%1\u201D cannot be shown: the file is damaged or is not a PDF file.");
            break;
        }
        m_document->close();
        BookMessage->setText(reason.arg(info.fileName()));
        PageStack->setCurrentWidget(BookMessage);
        setWindowTitle(tr("%1 - Reader").arg(info.fileName()));
        PageCount->clear();
        StatusText->setText(BookMessage->text());
        setBookActionsEnabled(false);
        mnuContents->setChecked(false);
        mnuContents->setEnabled(false);
        FindCount->clear();
        m_opening = false;
        BookMessage->setFocus();
        return false;
    }

    PageStack->setCurrentWidget(PageView);
    setBookActionsEnabled(true);
    setWindowTitle(tr("%1 - Reader").arg(pdfTitle(*m_document, info.fileName())));
    const int pages = m_document->pageCount();
    PageNumber->setRange(1, pages);
    PageCount->setText(tr("of %1").arg(pages));
    const bool hasContents = m_contents->rowCount() > 0;
    mnuContents->setEnabled(hasContents);
    mnuContents->setChecked(hasContents);
    ContentsTree->setVisible(hasContents);
    ContentsTree->expandAll();

    if (page <= 0)
        page = SettingsStore::lastPageRead(info.fileName());
    page = std::clamp(page, 1, pages);
    m_opening = false;
    PageView->goToPage(page - 1);
    showPage(PageView->currentPage());
    showZoom();
    if (FindBar->isVisible())
        runFind();
    PageView->setFocus();
    return true;
}

int frmReader::currentPage() const
{
    return m_document->status() == QPdfDocument::Status::Ready ? PageView->currentPage() + 1 : 0;
}

int frmReader::pageCount() const
{
    return m_document->status() == QPdfDocument::Status::Ready ? m_document->pageCount() : 0;
}

void frmReader::goToPage(int page)
{
    if (page < 1 || page > pageCount())
        return;
    PageView->goToPage(page - 1);
}

void frmReader::showPage(int page)
{
    if (m_opening || pageCount() == 0)
        return;
    const int shown = page + 1;
    {
        const QSignalBlocker quiet(PageNumber);
        PageNumber->setValue(shown);
    }
    showZoom();
    SettingsStore::saveLastPageRead(QFileInfo(m_file).fileName(), shown);
    emit pageChanged(shown);
}

void frmReader::showZoom()
{
    const QPdfView::ZoomMode mode = PageView->zoomMode();
    mnuFitWidth->setChecked(mode == QPdfView::ZoomMode::FitToWidth);
    mnuFitPage->setChecked(mode == QPdfView::ZoomMode::FitInView);
    if (pageCount() == 0)
        return;
    StatusText->setText(tr("Page %1 of %2 \u00B7 zoom %3 %")
                            .arg(currentPage())
                            .arg(pageCount())
                            .arg(qRound(PageView->effectiveZoom() * 100)));
}

void frmReader::zoomIn()
{
    const qreal now = PageView->effectiveZoom();
    for (const qreal step : zoomSteps) {
        if (step > now * 1.01) {
            PageView->setZoom(QPdfView::ZoomMode::Custom, step);
            return;
        }
    }
}

void frmReader::zoomOut()
{
    const qreal now = PageView->effectiveZoom();
    for (auto step = std::rbegin(zoomSteps); step != std::rend(zoomSteps); ++step) {
        if (*step < now * 0.99) {
            PageView->setZoom(QPdfView::ZoomMode::Custom, *step);
            return;
        }
    }
}

void frmReader::openFind()
{
    if (pageCount() == 0)
        return;
    FindBar->show();
    FindText->setFocus(Qt::ShortcutFocusReason);
    FindText->selectAll();
    if (m_matches.isEmpty())
        runFind();
}

void frmReader::closeFind()
{
    FindBar->hide();
    m_matches.clear();
    m_match = -1;
    PageView->setMarks({}, -1);
    PageView->setFocus();
}

void frmReader::runFind()
{
    m_matches.clear();
    m_match = -1;
    const QString text = FindText->text();
    if (text.trimmed().isEmpty() || pageCount() == 0) {
        FindCount->clear();
        PageView->setMarks({}, -1);
        return;
    }
    // The book's text is read once, at the first find.
    if (m_pageTexts.isEmpty())
        for (int page = 0; page < pageCount(); ++page)
            m_pageTexts.append(m_document->getAllText(page).text());
    for (int page = 0; page < m_pageTexts.size(); ++page) {
        for (qsizetype at = m_pageTexts.at(page).indexOf(text, 0, Qt::CaseInsensitive); at >= 0;
             at = m_pageTexts.at(page).indexOf(text, at + text.size(), Qt::CaseInsensitive)) {
            QList<QRectF> rectangles;
            for (const QPolygonF &bounds : m_document->getSelectionAtIndex(page, int(at), int(text.size())).bounds())
                rectangles.append(bounds.boundingRect());
            m_matches.append({page, rectangles});
        }
    }
    if (m_matches.isEmpty()) {
        FindCount->setText(tr("No matches"));
        PageView->setMarks({}, -1);
        return;
    }
    // The first match from the page shown on.
    const int from = PageView->currentPage();
    int first = 0;
    while (first < m_matches.size() && m_matches.at(first).page < from)
        ++first;
    showMatch(first < m_matches.size() ? first : 0);
}

void frmReader::showMatch(int index)
{
    m_match = index;
    FindCount->setText(tr("%1 of %2").arg(index + 1).arg(m_matches.size()));
    QList<PdfPageView::Mark> marks;
    for (const Match &match : std::as_const(m_matches))
        marks.append({match.page, match.rectangles});
    PageView->setMarks(marks, index);
    const Match &match = m_matches.at(index);
    QRectF place;
    for (const QRectF &rectangle : match.rectangles)
        place = place.united(rectangle);
    PageView->goToPage(match.page, place);
}

void frmReader::findNext()
{
    if (!FindBar->isVisible() || m_matches.isEmpty()) {
        openFind();
        return;
    }
    showMatch((m_match + 1) % int(m_matches.size()));
}

void frmReader::findPrevious()
{
    if (!FindBar->isVisible() || m_matches.isEmpty()) {
        openFind();
        return;
    }
    showMatch((m_match - 1 + int(m_matches.size())) % int(m_matches.size()));
}
