#pragma once

#include "windows/FolderChooser.h"

class frmSL;

// The folder chooser of the single-URL page window.
class frmDir : public FolderChooser
{
    Q_OBJECT
public:
    explicit frmDir(frmSL *owner);
};
