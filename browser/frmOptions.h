#pragma once

#include "ui_frmOptions.h"

#include <QDialog>

class frmMain;

// The five preferences of the package browser. OK stores them all and
// applies the search mode, compact mode and the address row to the running
// main window at once; Cancel, Escape and the close box store nothing.
class frmOptions : public QDialog, public Ui::frmOptions
{
    Q_OBJECT
public:
    explicit frmOptions(frmMain &main);

public slots:
    void Command1_Click(); // OK
    void Command2_Click(); // Cancel

private:
    void Form_Load();

    frmMain &m_main;
};
