#include "frmReader.h"

#include "BookNames.h"
#include "BookShelf.h"
#include "BookThumbnails.h"
#include "OnScreen.h"
#include "SettingsStore.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QShortcut>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>

namespace {

// Pixels per point of the zoom steps.
constexpr qreal zoomSteps[] = {0.5, 0.67, 0.8, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};
// Stored as "1" for on and "0" for off; any other stored value is read as off.
const QString nightModeKey = QStringLiteral("ReaderNightMode");

// The contents' roles, numbered as Qt PDF's bookmark model numbers them.
enum ContentsRole { TitleRole = Qt::UserRole, LevelRole, PageRole, LocationRole };

} // namespace

frmReader::frmReader(const QString &programFolder, QWidget *parent)
    : QMainWindow(parent)
    , m_folder(programFolder)
{
    setupUi(this);
    setWindowFlag(Qt::Window);
    corvane::keepOnScreen(this); // frame inside the screen, smaller where needed
    m_contents = new QStandardItemModel(this);
    ContentsTree->setModel(m_contents);
    ContentsTree->setHeaderHidden(true);
    PageThumbnails = new BookThumbnails(ReaderSplitter);
    ReaderSplitter->insertWidget(1, PageThumbnails);
    PageThumbnails->hide();
    ReaderSplitter->setStretchFactor(2, 1); // the pages take the spare width
    // The book and its folder are watched: a book written over in place or
    // replaced by a rename is opened again once the writer has had a moment.
    m_watcher = new QFileSystemWatcher(this);
    m_reloadDue = new QTimer(this);
    m_reloadDue->setSingleShot(true);
    m_reloadDue->setInterval(300);
    connect(m_reloadDue, &QTimer::timeout, this, &frmReader::bookChangedOnDisk);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, [this](const QString &file) {
        if (file == m_file)
            m_reloadDue->start();
    });
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString &folder) {
        if (!m_file.isEmpty() && QDir(folder) == QFileInfo(m_file).dir() && BookShelf::stampOf(m_file) != m_stamp)
            m_reloadDue->start();
    });
    m_shelf = new BookShelf(m_folder, this);
    connect(m_shelf, &BookShelf::changed, this, &frmReader::showBooks);
    setupControls();
    setupFind();
    setupLinks();
    setupKeyboard();
    showBooks();
    startSpare();
    FindBar->hide();
    ContentsTree->hide();
    setBookActionsEnabled(false);
}

frmReader::~frmReader()
{
    // The worker first: its answers go to the view, the links and the finder.
    delete m_worker;
    delete m_spare;
}

void frmReader::startSpare()
{
    if (m_spare)
        return;
    m_spare = new BookWorker(this);
    m_spare->prestart();
}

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
    connect(mnuPrintBook, &QAction::triggered, this, &frmReader::printBook);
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
    connect(mnuFitWidth, &QAction::triggered, this, [this] { PageView->setZoom(PdfPageView::ZoomMode::FitToWidth); });
    connect(mnuFitPage, &QAction::triggered, this, [this] { PageView->setZoom(PdfPageView::ZoomMode::FitInView); });
    connect(PageView, &PdfPageView::zoomStep, this, [this](bool in) { in ? zoomIn() : zoomOut(); });
    connect(mnuFullScreen, &QAction::toggled, this, [this](bool full) {
        setWindowState(full ? windowState() | Qt::WindowFullScreen : windowState() & ~Qt::WindowFullScreen);
    });
    connect(mnuContents, &QAction::toggled, ContentsTree, &QWidget::setVisible);
    connect(mnuThumbnails, &QAction::toggled, this, [this](bool shown) {
        PageThumbnails->setVisible(shown);
        // The pictures take their own width; the pages the rest.
        QList<int> sizes = ReaderSplitter->sizes();
        if (shown && sizes.size() == 3) {
            const int pictures = std::min(PageThumbnails->maximumWidth(), sizes.at(1) + sizes.at(2));
            sizes[2] += sizes.at(1) - pictures;
            sizes[1] = pictures;
            ReaderSplitter->setSizes(sizes);
        }
    });
    connect(PageThumbnails, &BookThumbnails::pageChosen, this, [this](int page) { goToPage(page + 1); });
    connect(mnuCopyText, &QAction::triggered, PageView, &PdfPageView::copy);
    connect(mnuSelectPageText, &QAction::triggered, PageView, &PdfPageView::selectPage);
    // Night mode is kept in the settings for the next book and the next start.
    mnuNightMode->setChecked(SettingsStore::GetSetting(nightModeKey, QStringLiteral("0")) == QLatin1String("1"));
    PageView->setNightMode(mnuNightMode->isChecked());
    connect(mnuNightMode, &QAction::toggled, this, [this](bool night) {
        PageView->setNightMode(night);
        SettingsStore::SaveSetting(nightModeKey, night ? QStringLiteral("1") : QStringLiteral("0"));
    });
    connect(PageNumber, &QSpinBox::valueChanged, this, [this](int page) {
        if (page != currentPage())
            goToPage(page);
    });
    connect(BookList, &QComboBox::activated, this, [this](int index) {
        const QString file = BookList->itemData(index).toString();
        if (file != m_file)
            openBook(file);
    });
    // A contents entry shows its heading at the top of the pages.
    const auto openEntry = [this](const QModelIndex &entry) {
        const int page = entry.data(PageRole).toInt();
        const QPointF heading = entry.data(LocationRole).toPointF();
        PageView->goToPlace(page, heading);
    };
    connect(ContentsTree, &QAbstractItemView::activated, this, openEntry);
    connect(ContentsTree, &QAbstractItemView::clicked, this, openEntry);
    connect(PageView, &PdfPageView::currentPageChanged, this, &frmReader::showPage);
    connect(PageView, &PdfPageView::zoomChanged, this, &frmReader::showZoom);
    connect(PageView, &PdfPageView::laidOut, this, &frmReader::showStatus);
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
    mnuPrintBook->setShortcut(QKeySequence::Print);
    mnuNightMode->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    mnuThumbnails->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
    mnuFullScreen->setShortcut(QKeySequence(Qt::Key_F11));
    // Copy and select act on the pages; in the find box they keep their own meaning.
    mnuCopyText->setShortcut(QKeySequence::Copy);
    mnuSelectPageText->setShortcut(QKeySequence::SelectAll);
    for (QAction *action : {mnuCopyText, mnuSelectPageText}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        PageView->addAction(action);
    }
    // Escape closes the book list or the find bar, leaves the page box or
    // full screen, and with none of them the
    // window.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setObjectName(QStringLiteral("EscapeKey"));
    connect(escape, &QShortcut::activated, this, [this] {
        if (BookList->view()->isVisible()) {
            BookList->hidePopup();
        } else if (PageNumber->hasFocus()) {
            // Out of the go-to-page box, the page number as it was.
            const QSignalBlocker quiet(PageNumber);
            PageNumber->setValue(std::max(1, currentPage()));
            PageView->setFocus(Qt::ShortcutFocusReason);
        } else if (FindBar->isVisible()) {
            closeFind();
        } else if (mnuFullScreen->isChecked()) {
            mnuFullScreen->setChecked(false);
        } else {
            close();
        }
    });
    BookList->view()->installEventFilter(this);
    FindText->installEventFilter(this);
    PageView->viewport()->installEventFilter(this);
    setTabOrder(BookList, PageNumber);
    setTabOrder(PageNumber, PageView);
    setTabOrder(PageView, ContentsTree);
    setTabOrder(ContentsTree, PageThumbnails);
    setTabOrder(PageThumbnails, FindText);
    setTabOrder(FindText, FindPrevious);
    setTabOrder(FindPrevious, FindNext);
    setTabOrder(FindNext, FindClose);
}

bool frmReader::eventFilter(QObject *watched, QEvent *event)
{
    // Escape in the open book list closes the list, never the window.
    if (watched == BookList->view() && event->type() == QEvent::ShortcutOverride
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // Accepting the override tells Qt that the list wants the key, so the window's Escape
        // shortcut does not fire. Returning false lets the event go on to the list.
        event->accept();
        return false;
    }
    // The mouse's own back and forward buttons, as in a web browser.
    if (watched == PageView->viewport() && event->type() == QEvent::MouseButtonPress) {
        const Qt::MouseButton button = static_cast<QMouseEvent *>(event)->button();
        if (button == Qt::BackButton || button == Qt::ForwardButton) {
            button == Qt::BackButton ? goBack() : goForward();
            return true;
        }
    }
    // Shift+Enter in the find box: the match before.
    if (watched == FindText && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() & Qt::ShiftModifier) {
            // Returning true afterwards keeps the key from the find box, whose returnPressed would
            // otherwise run findNext as well and undo the step back.
            findPrevious();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// The contents action is left out because it depends on the book having contents; openBook sets it
// separately.
void frmReader::setBookActionsEnabled(bool enabled)
{
    for (QAction *action : {mnuPrintBook, mnuCopyText, mnuSelectPageText, mnuPreviousPage, mnuNextPage, mnuFirstPage, mnuLastPage, mnuGoToPage, mnuZoomIn,
                            mnuZoomOut, mnuFitWidth, mnuFitPage, mnuFindInBook, mnuFindNextMatch,
                            mnuFindPreviousMatch})
        action->setEnabled(enabled);
    PageNumber->setEnabled(enabled);
}

void frmReader::closeWorker()
{
    if (!m_worker)
        return;
    // Its answers still to come are dropped; the view, links and finder let
    // go of it before it goes.
    m_worker->forget();
    m_worker->disconnect(this);
    PageView->setBook(nullptr, {});
    m_find->setBook(nullptr, 0);
    m_links->open(nullptr, 0);
    PageThumbnails->showBook(nullptr, {});
    m_worker->deleteLater();
    m_worker = nullptr;
    m_pages = 0;
}

void frmReader::showMessage(const QString &reason)
{
    closeWorker();
    m_opening = false;
    BookMessage->setText(reason.arg(BookNames::inSentence(QFileInfo(m_file).fileName())));
    PageStack->setCurrentWidget(BookMessage);
    setWindowTitle(tr("%1 - Reader").arg(BookNames::escaped(QFileInfo(m_file).fileName())));
    PageCount->clear();
    StatusText->setText(BookMessage->text());
    setBookActionsEnabled(false);
    m_contents->clear();
    mnuContents->setChecked(false);
    mnuContents->setEnabled(false);
    FindCount->clear();
    if (isActiveWindow() || !QApplication::focusWidget())
        BookMessage->setFocus();
}

bool frmReader::openBook(const QString &file, int page, const QStringList &words)
{
    return load(file, page, words, {});
}

bool frmReader::load(const QString &file, int page, const QStringList &words, const QString &password)
{
    closeWorker();
    m_history.clear();
    showHistory();
    if (!m_watcher->files().isEmpty())
        m_watcher->removePaths(m_watcher->files());
    const QFileInfo info(file);
    m_file = info.absoluteFilePath();
    m_stamp = BookShelf::stampOf(m_file);
    if (!m_watcher->directories().contains(info.absolutePath()))
        m_watcher->addPath(info.absolutePath());
    if (info.exists())
        m_watcher->addPath(m_file);
    showBooks();

    // A book in the program folder that leads out of it is refused, as the
    // search and the package's addresses refuse it.
    const QString folder = QFileInfo(m_folder).absoluteFilePath() + QLatin1Char('/');
    const bool leadsOut = m_file.startsWith(folder) && info.exists()
                          && !info.canonicalFilePath().startsWith(QFileInfo(m_folder).canonicalFilePath() + QLatin1Char('/'));
    if (leadsOut) {
        showMessage(tr("\u201C%1\u201D is not shown: it leads to a file outside the program folder."));
        emit bookOpened(false);
        return false;
    }
    // Until the worker has loaded the book the window says so and goes on.
    m_opening = true;
    setBookActionsEnabled(false);
    BookMessage->setText(tr("Opening %1\u2026").arg(BookNames::inSentence(info.fileName())));
    PageStack->setCurrentWidget(BookMessage);
    StatusText->setText(BookMessage->text());
    // The worker started ahead, unless it has failed meanwhile.
    m_worker = std::exchange(m_spare, nullptr);
    if (!m_worker || m_worker->failure() != BookWorker::Failure::None) {
        delete m_worker;
        m_worker = new BookWorker(this);
    }
    connect(m_worker, &BookWorker::failed, this, &frmReader::bookFailed);
    m_worker->open(m_file, password, [this, page, words, tried = !password.isNull()](const BookWorker::Opened &opened) {
        bookLoaded(opened, page, words, tried);
    });
    return true;
}

void frmReader::bookFailed(BookWorker::Failure why)
{
    const bool opening = m_opening;
    QString reason;
    switch (why) {
    case BookWorker::Failure::TooSlow:
        reason = opening ? tr("\u201C%1\u201D cannot be shown: it took too long to open.")
                         : tr("\u201C%1\u201D is no longer shown: a page took too long to draw.");
        break;
    case BookWorker::Failure::TooBig:
        reason = tr("\u201C%1\u201D cannot be shown: it needs more memory than a book may use.");
        break;
    case BookWorker::Failure::NotStarted:
        reason = tr("\u201C%1\u201D cannot be shown: the reader's worker program could not be started.");
        break;
    case BookWorker::Failure::Crashed:
    case BookWorker::Failure::None:
        reason = tr("\u201C%1\u201D cannot be shown: the file is damaged or is not a PDF file.");
        break;
    }
    showMessage(reason);
    emit bookOpened(false);
    QTimer::singleShot(0, this, &frmReader::startSpare);
}

void frmReader::askPassword(int page, const QStringList &words, bool again)
{
    // Asked in a dialog of its own that does not hold the window's thread;
    // the book opens once it is given.
    auto *ask = new QInputDialog(this);
    ask->setObjectName(QStringLiteral("PasswordPrompt"));
    ask->setAttribute(Qt::WA_DeleteOnClose);
    ask->setWindowTitle(tr("Password"));
    ask->setLabelText((again ? tr("That password does not open %1. Password:") : tr("%1 is locked. Password:"))
                          .arg(BookNames::inSentence(QFileInfo(m_file).fileName())));
    ask->setTextEchoMode(QLineEdit::Password);
    ask->setInputMode(QInputDialog::TextInput);
    ask->setWindowModality(Qt::WindowModal);
    const QString file = m_file;
    connect(ask, &QInputDialog::textValueSelected, this, [this, file, page, words](const QString &password) {
        if (file == m_file)
            load(file, page, words, password.isNull() ? QStringLiteral("") : password);
    });
    ask->open();
}

void frmReader::bookLoaded(const BookWorker::Opened &opened, int page, const QStringList &words, bool passwordTried)
{
    const QFileInfo info(m_file);
    if (opened.status == BookWorker::OpenStatus::Locked) {
        showMessage(tr("\u201C%1\u201D is locked with a password and cannot be shown without it."));
        emit bookOpened(false);
        QTimer::singleShot(0, this, &frmReader::startSpare);
        askPassword(page, words, passwordTried);
        return;
    }
    if (opened.status != BookWorker::OpenStatus::Ready) {
        QString reason;
        if (opened.status == BookWorker::OpenStatus::NotFound)
            reason = tr("\u201C%1\u201D cannot be found. It may have been moved or deleted.");
        else
            reason = tr("\u201C%1\u201D cannot be shown: the file is damaged or is not a PDF file.");
        showMessage(reason);
        emit bookOpened(false);
        QTimer::singleShot(0, this, &frmReader::startSpare);
        return;
    }
    m_pages = opened.pageCount;
    m_title = opened.title.isEmpty() ? info.fileName() : opened.title;
    // The pages are laid out as big as the first until the worker has read
    // every page's size: most books have one size, and the first page shows
    // without waiting for the rest.
    const QList<QSizeF> guessed(m_pages, opened.firstPageSize);
    PageView->setBook(m_worker, guessed);
    m_find->setBook(m_worker, m_pages);
    m_links->open(m_worker, m_pages);
    PageThumbnails->showBook(m_worker, guessed);
    // Asked for once the first picture has come, so it does not wait behind
    // them.
    auto *once = new QObject(this);
    connect(PageView, &PdfPageView::pictureCame, once, [this, once, guessed, worker = m_worker] {
        once->deleteLater();
        if (worker != m_worker)
            return;
        m_worker->pageSizes([this, guessed](const QList<QSizeF> &sizes) {
            if (sizes.size() != m_pages || sizes == guessed)
                return;
            PageView->setPageSizes(sizes);
            PageThumbnails->setPageSizes(sizes);
        });
    });
    connect(m_worker, &QObject::destroyed, once, &QObject::deleteLater);
    QTimer::singleShot(0, this, &frmReader::startSpare);
    m_contents->clear();
    // The entries come depth first, each with its level.
    QList<QStandardItem *> parents;
    for (const BookWorker::OutlineEntry &entry : opened.outline) {
        auto *item = new QStandardItem(entry.title);
        item->setEditable(false);
        item->setData(entry.title, TitleRole);
        item->setData(entry.level, LevelRole);
        item->setData(entry.page, PageRole);
        item->setData(entry.location, LocationRole);
        const int level = std::clamp(entry.level, 0, int(parents.size()));
        parents.resize(level);
        (parents.isEmpty() ? m_contents->invisibleRootItem() : parents.last())->appendRow(item);
        parents.append(item);
    }
    PageStack->setCurrentWidget(PageView);
    setBookActionsEnabled(true);
    setWindowTitle(tr("%1 - Reader").arg(BookNames::escaped(m_title)));
    PageNumber->setRange(1, m_pages);
    PageCount->setText(tr("of %1").arg(m_pages));
    const bool hasContents = m_contents->rowCount() > 0;
    mnuContents->setEnabled(hasContents);
    mnuContents->setChecked(hasContents);
    ContentsTree->setVisible(hasContents);
    ContentsTree->expandAll();
    SettingsStore::SaveSetting(frmReader::lastBookKey, info.fileName());

    if (page <= 0)
        page = SettingsStore::lastPageRead(info.fileName());
    page = std::clamp(page, 1, m_pages);
    m_opening = false;
    PageView->goToPage(page - 1);
    showPage(PageView->currentPage());
    showZoom();
    if (isActiveWindow() || !QApplication::focusWidget() || QApplication::focusWidget() == BookMessage)
        PageView->setFocus();
    if (!words.isEmpty())
        m_find->findWords(words);
    else
        m_find->findAgain();
    emit bookOpened(true);
}

int frmReader::currentPage() const
{
    return m_pages > 0 ? PageView->currentPage() + 1 : 0;
}

int frmReader::pageCount() const
{
    return m_pages;
}

// A page out of range is ignored, not clamped. With no book pageCount is 0, so every page is
// refused.
void frmReader::goToPage(int page)
{
    if (page < 1 || page > pageCount())
        return;
    PageView->goToPage(page - 1);
}

// Takes the navigator's page, counted from 0, and passes it on counted from 1 except to the
// thumbnails.
void frmReader::showPage(int page)
{
    if (m_opening || pageCount() == 0)
        return;
    const int shown = page + 1;
    // A notice lasts until the next page change. bookChangedOnDisk therefore sets its own after
    // openBook, which passes through here.
    m_notice.clear();
    {
        // Blocked so that showing the number does not come back as a request to go to a page.
        const QSignalBlocker quiet(PageNumber);
        PageNumber->setValue(shown);
    }
    showStatus();
    PageThumbnails->setCurrentPage(page);
    SettingsStore::saveLastPageRead(QFileInfo(m_file).fileName(), shown);
    emit pageChanged(shown);
}

void frmReader::showZoom()
{
    const PdfPageView::ZoomMode mode = PageView->zoomMode();
    mnuFitWidth->setChecked(mode == PdfPageView::ZoomMode::FitToWidth);
    mnuFitPage->setChecked(mode == PdfPageView::ZoomMode::FitInView);
    showStatus();
}

void frmReader::showStatus()
{
    if (pageCount() == 0)
        return;
    QString status = tr("Page %1 of %2 \u00B7 zoom %3 %")
                         .arg(currentPage())
                         .arg(pageCount())
                         .arg(qRound(PageView->effectiveZoom() * 100));
    if (!m_notice.isEmpty())
        status += QStringLiteral(" \u00B7 ") + m_notice;
    StatusText->setText(status);
}

void frmReader::zoomIn()
{
    const qreal now = PageView->effectiveZoom();
    for (const qreal step : zoomSteps) {
        if (step > now * 1.01) {
            PageView->setZoom(PdfPageView::ZoomMode::Custom, step);
            return;
        }
    }
}

void frmReader::zoomOut()
{
    const qreal now = PageView->effectiveZoom();
    for (auto step = std::rbegin(zoomSteps); step != std::rend(zoomSteps); ++step) {
        if (*step < now * 0.99) {
            PageView->setZoom(PdfPageView::ZoomMode::Custom, *step);
            return;
        }
    }
}
