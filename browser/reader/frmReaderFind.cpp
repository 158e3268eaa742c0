// The reader's find bar: its menu items and buttons go to BookFindBar.

#include "frmReader.h"

void frmReader::setupFind()
{
    m_find = new BookFindBar({FindBar, FindText, FindCount, FindMatchCase, FindWholeWords}, PageView, this);
    connect(mnuFindInBook, &QAction::triggered, this, &frmReader::openFind);
    connect(mnuFindNextMatch, &QAction::triggered, this, &frmReader::findNext);
    connect(mnuFindPreviousMatch, &QAction::triggered, this, &frmReader::findPrevious);
    connect(FindNext, &QPushButton::clicked, this, &frmReader::findNext);
    connect(FindPrevious, &QPushButton::clicked, this, &frmReader::findPrevious);
    connect(FindClose, &QPushButton::clicked, this, &frmReader::closeFind);
}

void frmReader::openFind()
{
    m_find->open();
}

void frmReader::closeFind()
{
    m_find->close();
}

void frmReader::findNext()
{
    m_find->next();
}

void frmReader::findPrevious()
{
    m_find->previous();
}
