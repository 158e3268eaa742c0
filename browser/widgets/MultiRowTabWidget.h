#pragma once

#include <QList>
#include <QWidget>

class QStackedWidget;
class QTabBar;
class TabRow;

// A tab control whose tabs lie in rows of a fixed number (tab 0 at the top
// left), over one page area. All rows share one selection: only the current
// tab is drawn raised. Rows keep their places when the selection moves.
class MultiRowTabWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MultiRowTabWidget(QWidget *parent = nullptr);

    // Set before the first tab is added.
    void setTabsPerRow(int tabs);
    void setRowHeight(int pixels);

    // Moves `page` into the page area under a new tab; returns its index.
    int addTab(QWidget *page, const QString &caption);

    int count() const;
    int currentIndex() const;
    QWidget *widget(int index) const;
    QString tabText(int index) const;
    // The tab's rectangle in this widget's coordinates.
    QRect tabRect(int index) const;

public slots:
    void setCurrentIndex(int index);

signals:
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void select(int row, int column);
    void layoutRows();
    QRect paneRect() const;

    QList<TabRow *> m_rows;
    QStackedWidget *m_pages;
    int m_tabsPerRow = 3;
    int m_rowHeight = 35;
    int m_current = -1;
    bool m_syncing = false;
};
