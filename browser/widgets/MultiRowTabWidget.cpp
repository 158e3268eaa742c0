/*
 * Stacks one QTabBar per row above a QStackedWidget and makes them act as a single tab control. A
 * tab's index runs on through the rows: divided by the tabs per row it gives the row, the
 * remainder gives the column, and the same index finds the page. Clicks, keys and
 * setCurrentIndex() all end in select(), which updates the rows, then m_current and the page, and
 * emits currentChanged last. Meanwhile m_syncing keeps the rows' own change signals from calling
 * back into select().
 */
#include "MultiRowTabWidget.h"

#include <QShortcut>
#include <QStackedWidget>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>

// One row of tabs. Tabs share the row's width evenly; the row draws its
// current tab raised only while the selection lies in it.
class TabRow : public QTabBar
{
public:
    TabRow(int tabsPerRow, QWidget *parent)
        : QTabBar(parent), m_tabsPerRow(tabsPerRow)
    {
        setExpanding(false);
        setUsesScrollButtons(false);
        setElideMode(Qt::ElideNone);
        setDrawBase(false);
    }

    void setShowsSelection(bool shows)
    {
        if (m_showsSelection == shows)
            return;
        m_showsSelection = shows;
        update();
    }

protected:
    QSize tabSizeHint(int index) const override
    {
        // Integer division can leave a remainder, which the last column takes so that a full row
        // ends flush with the edge: a width of 100 with 3 per row gives 33, 33 and 34.
        const int width = this->width() / m_tabsPerRow;
        const int last = this->width() - width * (m_tabsPerRow - 1);
        return {index == m_tabsPerRow - 1 ? last : width, height()};
    }
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }

    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        const auto draw = [&](int index) {
            QStyleOptionTab option;
            initStyleOption(&option, index);
            // A QTabBar that holds tabs keeps a current one of its own, so a row without the
            // selection must clear these flags or it would show a second raised tab.
            if (!m_showsSelection) {
                option.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
                option.selectedPosition = QStyleOptionTab::NotAdjacent;
            }
            painter.drawControl(QStyle::CE_TabBarTab, option);
        };
        for (int index = 0; index < count(); ++index)
            if (index != currentIndex() || !m_showsSelection)
                draw(index);
        if (m_showsSelection && currentIndex() >= 0)
            draw(currentIndex()); // drawn last, over its neighbours
    }

private:
    int m_tabsPerRow;
    bool m_showsSelection = false;
};

MultiRowTabWidget::MultiRowTabWidget(QWidget *parent)
    : QWidget(parent), m_pages(new QStackedWidget(this))
{
    m_pages->setObjectName(QStringLiteral("pages"));
    // The keys of tabbed dialogs: Ctrl+Tab and Ctrl+PgDn to the next tab,
    // Ctrl+Shift+Tab and Ctrl+PgUp to the one before, round the end.
    const auto step = [this](int by) {
        // Adding count() keeps the left side of % from going negative: from tab 0 of 5, a step of
        // -1 gives (0 - 1 + 5) % 5 = 4.
        if (count() > 0)
            setCurrentIndex((currentIndex() + by + count()) % count());
    };
    for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)}) {
        auto *shortcut = new QShortcut(keys, this, [step] { step(1); });
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    }
    for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                                     QKeySequence(Qt::CTRL | Qt::Key_PageUp)}) {
        auto *shortcut = new QShortcut(keys, this, [step] { step(-1); });
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    }
}

void MultiRowTabWidget::setTabsPerRow(int tabs)
{
    // Index, row and column are converted with this number, so it stays fixed once tabs exist;
    // zero, as a divisor, and negative values are ignored.
    if (count() == 0 && tabs > 0)
        m_tabsPerRow = tabs;
}

void MultiRowTabWidget::setRowHeight(int pixels)
{
    m_rowHeight = pixels;
    layoutRows();
}

int MultiRowTabWidget::addTab(QWidget *page, const QString &caption)
{
    const int index = count();
    if (index % m_tabsPerRow == 0) {
        auto *row = new TabRow(m_tabsPerRow, this);
        row->setObjectName(QStringLiteral("row%1").arg(m_rows.size()));
        const int rowIndex = int(m_rows.size());
        // Clicking the tab that its row already holds as current emits no currentChanged, so this
        // signal is what brings the selection back to that row. The column is -1 when no tab was
        // hit.
        connect(row, &QTabBar::tabBarClicked, this, [this, rowIndex](int column) {
            if (column >= 0)
                select(rowIndex, column);
        });
        connect(row, &QTabBar::currentChanged, this, [this, rowIndex](int column) {
            if (!m_syncing && column >= 0)
                select(rowIndex, column); // keyboard
        });
        m_rows << row;
        row->setGeometry(0, rowIndex * m_rowHeight, width(), m_rowHeight); // before its tabs are laid out
        row->show();
    }
    m_pages->addWidget(page);
    // A QTabBar makes its first tab current by itself and emits currentChanged; unguarded, each
    // new row would take the selection.
    m_syncing = true;
    m_rows.last()->addTab(caption);
    m_syncing = false;
    layoutRows();
    if (index == 0)
        select(0, 0);
    return index;
}

int MultiRowTabWidget::count() const
{
    return m_pages->count();
}

int MultiRowTabWidget::currentIndex() const
{
    return m_current;
}

QWidget *MultiRowTabWidget::widget(int index) const
{
    return m_pages->widget(index);
}

QString MultiRowTabWidget::tabText(int index) const
{
    if (index < 0 || index >= count())
        return {};
    return m_rows.at(index / m_tabsPerRow)->tabText(index % m_tabsPerRow);
}

QRect MultiRowTabWidget::tabRect(int index) const
{
    if (index < 0 || index >= count())
        return {};
    const TabRow *row = m_rows.at(index / m_tabsPerRow);
    return row->tabRect(index % m_tabsPerRow).translated(row->pos());
}

void MultiRowTabWidget::setCurrentIndex(int index)
{
    if (index >= 0 && index < count())
        select(index / m_tabsPerRow, index % m_tabsPerRow);
}

void MultiRowTabWidget::select(int row, int column)
{
    const int index = row * m_tabsPerRow + column;
    m_syncing = true;
    m_rows.at(row)->setCurrentIndex(column);
    for (int other = 0; other < m_rows.size(); ++other)
        m_rows.at(other)->setShowsSelection(other == row);
    m_syncing = false;
    // Choosing the current tab again emits nothing. Otherwise m_current is set before the signal,
    // so slots that call currentIndex() read the new value.
    if (index == m_current)
        return;
    m_current = index;
    m_pages->setCurrentIndex(index);
    emit currentChanged(index);
}

QRect MultiRowTabWidget::paneRect() const
{
    // Two rows of 35 pixels put the pane's top at 70; without rows it fills the widget.
    const int top = int(m_rows.size()) * m_rowHeight;
    return {0, top, width(), height() - top};
}

void MultiRowTabWidget::layoutRows()
{
    for (int row = 0; row < m_rows.size(); ++row)
        m_rows.at(row)->setGeometry(0, row * m_rowHeight, width(), m_rowHeight);
    // Pages sit inside the pane's frame.
    m_pages->setGeometry(paneRect().adjusted(2, 2, -2, -2));
}

void MultiRowTabWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutRows();
}

void MultiRowTabWidget::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    // Must follow initFrom(), which sets the rectangle to the whole widget.
    frame.rect = paneRect();
    frame.shape = QTabBar::RoundedNorth;
    frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    painter.drawPrimitive(QStyle::PE_FrameTabWidget, frame);
}
