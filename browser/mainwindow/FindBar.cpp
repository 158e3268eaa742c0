/*
 * Turns typing, button clicks and keys into BrowserControl::Find() requests and shows the counts
 * that come back. Searches go through find(), which takes a new number from m_request; an answer
 * is shown only while its number is still the latest. close() and pageChanged() raise the number
 * too, so a late answer cannot refill a label they have cleared. The bar floats over the browser's
 * widget and takes its place from it in open(), so both need the same parent.
 */
#include "FindBar.h"

#include "BrowserControl.h"

#include <QAction>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QShortcut>
#include <QToolButton>

// `browser` must not be null and must outlive the bar's use of it: open(), close() and find() call
// it unchecked.
FindBar::FindBar(BrowserControl *browser, QWidget *parent)
    : QWidget(parent)
    , m_browser(browser)
{
    setObjectName(QStringLiteral("FindBar"));
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);

    auto *label = new QLabel(tr("Find:"), this);
    findText = new QLineEdit(this);
    findText->setObjectName(QStringLiteral("findText"));
    // Our own clear button: the style's icon has no 2x picture.
    auto *clear = findText->addAction(QIcon(QStringLiteral(":/images/findclear.png")), QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("findClear"));
    clear->setText(tr("Clear the text to find"));
    // The field starts empty, and textChanged only reports later changes, so the first state is
    // set by hand.
    clear->setVisible(false);
    connect(clear, &QAction::triggered, findText, &QLineEdit::clear);
    connect(findText, &QLineEdit::textChanged, clear, [clear](const QString &text) { clear->setVisible(!text.isEmpty()); });
    for (QToolButton *clearButton : findText->findChildren<QToolButton *>())
        clearButton->setAccessibleName(clear->text());
    label->setBuddy(findText);
    findText->setAccessibleName(tr("Find on this page"));
    const auto button = [this](const QString &name, const QString &text, const QString &tip,
                               const QString &accessibleName) {
        auto *b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(tip);
        b->setAccessibleName(accessibleName);
        // Tab reaches the buttons; a click leaves the typing in the text field.
        b->setFocusPolicy(Qt::TabFocus);
        b->setAutoRaise(true);
        return b;
    };
    findPrevious = button(QStringLiteral("findPrevious"), tr("Previous"), tr("Previous match (Shift+Enter, Shift+F3)"),
                          tr("Previous match"));
    findNext = button(QStringLiteral("findNext"), tr("Next"), tr("Next match (Enter, F3)"), tr("Next match"));
    closeButton = button(QStringLiteral("findClose"), QStringLiteral("\u2715"), tr("Close (Esc)"), tr("Close find bar"));
    matchCount = new QLabel(this);
    matchCount->setObjectName(QStringLiteral("matchCount"));
    matchCount->setTextFormat(Qt::PlainText);
    // Room for the usual counts is kept from the start, so the text field does not change width
    // when a count appears.
    matchCount->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("No matches  ")));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 6, 2);
    row->setSpacing(4);
    row->addWidget(label);
    row->addWidget(findText, 1);
    row->addWidget(findPrevious);
    row->addWidget(findNext);
    row->addWidget(matchCount);
    row->addWidget(closeButton);

    connect(findText, &QLineEdit::textChanged, this, [this] { find(false); });
    connect(findNext, &QToolButton::clicked, this, &FindBar::next);
    connect(findPrevious, &QToolButton::clicked, this, &FindBar::previous);
    connect(closeButton, &QToolButton::clicked, this, &FindBar::close);
    // returnPressed does not say which modifiers were held, so Shift is read from the keyboard
    // state here.
    connect(findText, &QLineEdit::returnPressed, this, [this] {
        if (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier)
            previous();
        else
            next();
    });
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &FindBar::close);
    // Escape closes the bar only while the focus is inside it; elsewhere in the window the key
    // keeps its other uses.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    // F3 and Shift+F3 anywhere in the window: the next or previous match, or
    // the bar itself while it has nothing to look for.
    if (QWidget *window = parent ? parent->window() : nullptr) {
        const auto again = [this](bool backward) {
            // After close() the text is still there, so the first F3 only reopens the bar and the
            // next one searches.
            if (isHidden() || findText->text().isEmpty())
                open();
            else
                find(backward);
        };
        new QShortcut(QKeySequence(Qt::Key_F3), window, [again] { again(false); });
        new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), window, [again] { again(true); });
    }
    // An explicit hide keeps the bar from appearing together with its parent, and makes isHidden()
    // true until open().
    hide();
}

// An active match of 3 in a total of 12 gives "3 of 12". An empty search does not get here,
// because find() clears the label itself.
QString FindBar::countText(int active, int total)
{
    if (total <= 0)
        return tr("No matches");
    return tr("%1 of %2").arg(active).arg(total);
}

void FindBar::open()
{
    if (QWidget *view = m_browser->widget()) {
        const QRect area = view->geometry();
        const int h = sizeHint().height();
        // QRect::bottom() is the last row inside the rectangle, hence the + 1. A view at top 88
        // with height 416 ends at row 503; a bar 30 high then starts at 474 and covers rows 474 to
        // 503.
        setGeometry(area.left(), area.bottom() + 1 - h, area.width(), h);
    }
    show();
    // The view is a sibling in the same place, so the bar has to be lifted above it to be seen.
    raise();
    findText->setFocus(Qt::ShortcutFocusReason);
    findText->selectAll();
}

void FindBar::close()
{
    // Closing a hidden bar must not pull the focus into the browser.
    if (isHidden())
        return;
    hide();
    // Raised before the label is cleared, so the answer to a search still running is dropped.
    ++m_request;
    m_browser->Find(QString(), false, {});
    matchCount->clear();
    m_browser->SetFocus();
}

void FindBar::pageChanged()
{
    // No new search starts here: the text stays in the field, and the next Enter or F3 looks for
    // it on the new page.
    ++m_request;
    matchCount->clear();
}

void FindBar::next() { find(false); }
void FindBar::previous() { find(true); }

void FindBar::find(bool backward)
{
    // The number is taken even for empty text, so emptying the field also cancels a pending
    // answer. If "a" was request 5 and "ab" is request 6, the answer to 5 finds m_request at 6 and
    // is ignored.
    const int request = ++m_request;
    const QString text = findText->text();
    if (text.isEmpty()) {
        m_browser->Find(QString(), false, {});
        matchCount->clear();
        return;
    }
    // The answer may come after the bar is gone, so the QPointer is tested before m_request is
    // read through it.
    m_browser->Find(text, backward, [self = QPointer<FindBar>(this), request](BrowserControl::FindResult result) {
        if (self && request == self->m_request)
            self->matchCount->setText(countText(result.active, result.total));
    });
}
