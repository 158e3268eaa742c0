/*
 * Fills the tabs from BookmarkTable. The constructor adds the pages first, because placeEntries()
 * looks them up by tab number to put the title and description labels on them; Form_Load() then
 * finds the titles by object name and styles them. A click hands the table entry to Title_Click(),
 * which follows the browser setting read once at load.
 */
#include "frmBookmarks.h"

#include "ClickLabel.h"
#include "LinkLook.h"
#include "OpenLink.h"
#include "Twips.h"

#include <QMap>

#include <algorithm>

using corvane::twipsToPixels;

namespace {

// Entry geometry inside a tab page, in pixels.
constexpr int entryLeft = 22;       // 360 twips from the tab control's edge
constexpr int firstTitleTop = 10;
constexpr int maxEntryPitch = 61;   // title, gap and a three-line description
constexpr int descriptionGap = 16;  // 240 twips from title to description
constexpr int titleHeight = 17;     // 255 twips
const int descriptionWidth = twipsToPixels(5895);
const int descriptionMinHeight = twipsToPixels(255);
const int descriptionMaxHeight = twipsToPixels(615); // three lines
constexpr int tabRowHeight = 35;    // 520 twips
constexpr int tabsPerRow = 3;

} // namespace

frmBookmarks::frmBookmarks(QWidget *opener)
    : FixedDialog(opener, ToolWindow | EscapeCloses)
{
    setupUi(this);
    SSTab1->setTabsPerRow(tabsPerRow);
    SSTab1->setRowHeight(tabRowHeight);
    // The position in this list is the tab number that entries refer to, and it also picks the
    // caption, so the order must match the table.
    const QList<QWidget *> pages{Tab0, Tab1, Tab2, Tab3, Tab4, Tab5};
    for (int tab = 0; tab < pages.size(); ++tab)
        SSTab1->addTab(pages.at(tab), BookmarkTable::tabCaptions().at(tab));
    for (QPushButton *close : {Command1, Command2, Command3, Command4, Command5, Command6})
        connect(close, &QPushButton::clicked, this, &frmBookmarks::Close_Click);
    placeEntries();
    Form_Load();
    SSTab1->setCurrentIndex(startTab);
    finishForm();
}

void frmBookmarks::placeEntries()
{
    // Counted beforehand, because the spacing of a tab's entries depends on how many share it.
    QMap<int, int> perTab;
    for (const auto &entry : BookmarkTable::entries())
        ++perTab[entry.tab];

    for (const auto &entry : BookmarkTable::entries()) {
        QWidget *page = SSTab1->widget(entry.tab);
        if (!page)
            continue;
        // The tab's entries share the room above its Close button evenly.
        const QWidget *close = page->findChild<QPushButton *>();
        // Eight pixels stay clear above the button. With the button at y 300, six entries get (300
        // - 8 - 10) / 6 = 47 pixels each, while three would get 94 and are held to 61. The divisor
        // is at least 1, as this entry was counted itself.
        const int pitch = std::min(maxEntryPitch, (close->y() - 8 - firstTitleTop) / perTab.value(entry.tab));
        // Orders count from 1: at a pitch of 47 the third title sits at 10 + 2 * 47 = 104.
        const int top = firstTitleTop + (entry.order - 1) * pitch;

        auto *title = new ClickLabel(page);
        title->setObjectName(entry.titleLabel);
        title->setTextFormat(Qt::PlainText);
        title->setText(entry.title);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        // Measured after the bold font is set, as bold text is wider; the clickable area ends with
        // the text.
        title->setGeometry(entryLeft, top, title->sizeHint().width(), titleHeight);
        title->setAccessibleDescription(entry.description);
        // The entry is captured by reference, so the table behind entries() has to outlive this
        // window.
        connect(title, &ClickLabel::clicked, this, [this, &entry] { Title_Click(entry); });

        auto *description = new QLabel(page);
        description->setObjectName(entry.descriptionLabel);
        description->setTextFormat(Qt::PlainText);
        description->setWordWrap(true);
        description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        description->setText(entry.description);
        const int height = std::clamp(description->heightForWidth(descriptionWidth), descriptionMinHeight,
                                      descriptionMaxHeight);
        description->setGeometry(entryLeft, top + descriptionGap, descriptionWidth, height);
    }

    // Tab runs through a tab's titles from the top, then to its Close button.
    for (int tab = 0; tab < SSTab1->count(); ++tab) {
        QWidget *page = SSTab1->widget(tab);
        QList<ClickLabel *> titles = page->findChildren<ClickLabel *>(Qt::FindDirectChildrenOnly);
        // Children come in the order they were created, which is the table's and need not run from
        // top to bottom.
        std::sort(titles.begin(), titles.end(), [](const QWidget *a, const QWidget *b) { return a->y() < b->y(); });
        QWidget *previous = nullptr;
        for (QWidget *next : titles) {
            if (previous)
                setTabOrder(previous, next);
            previous = next;
        }
        // A tab without titles leaves previous null and needs no link to its button.
        if (previous)
            setTabOrder(previous, page->findChild<QPushButton *>());
    }
}

void frmBookmarks::Form_Load()
{
    m_integrated = SettingsStore::isOn(SettingsStore::IntBrowser);
    QList<QLabel *> titles;
    // Entries passed over for want of a page have no label to find.
    for (const auto &entry : BookmarkTable::entries())
        if (auto *title = findChild<QLabel *>(entry.titleLabel))
            titles << title;
    corvane::StyleLinkLabels(titles);
}

void frmBookmarks::Title_Click(const BookmarkTable::Entry &entry)
{
    if (m_integrated) {
        emit openInBrowser(entry.link, entry.display);
        accept();
    } else {
        corvane::OpenLink(this, entry.link);
    }
}

void frmBookmarks::Close_Click()
{
    reject();
}
