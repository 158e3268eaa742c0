#pragma once

#include "BookmarkTable.h"
#include "FixedDialog.h"
#include "SettingsStore.h"
#include "ui_frmBookmarks.h"

// The catalogue of outside sites on six tabs. A title opens its site in the
// system's web browser (the window stays open) or asks the main window's
// browser to show it (the window closes), as the stored IntBrowser says at
// load.
class frmBookmarks : public corvane::FixedDialog, public Ui::frmBookmarks
{
    Q_OBJECT
public:
    explicit frmBookmarks(QWidget *opener = nullptr);

    static constexpr int startTab = 2; // "Miscellaneous"

signals:
    // A title chosen for packview's own browser: the address to show, and
    // what the address box says meanwhile.
    void openInBrowser(const QString &link, const QString &display);

public slots:
    void Title_Click(const BookmarkTable::Entry &entry);
    void Close_Click(); // Command1 to Command6

private:
    void Form_Load();
    void placeEntries();

    bool m_integrated = false; // titles open in packview's own browser
};
