#pragma once

#include "BookmarkTable.h"
#include "SettingsStore.h"
#include "ui_frmBookmarks.h"

#include <QDialog>

class frmMain;

// The catalogue of outside sites on six tabs. A title opens its site in the
// system's web browser (the window stays open) or in the main window's
// browser (the window closes), as the stored IntBrowser says at load.
class frmBookmarks : public QDialog, public Ui::frmBookmarks
{
    Q_OBJECT
public:
    explicit frmBookmarks(frmMain &main);

    static constexpr int startTab = 2; // "Miscellaneous"

public slots:
    void Title_Click(const BookmarkTable::Entry &entry);
    void Close_Click(); // Command1 to Command6

private:
    void Form_Load();
    void placeEntries();

    frmMain &m_main;
    SettingsStore::Switch m_openMode = SettingsStore::Switch::Off;
};
