#pragma once

#include "windows/FolderChooser.h"

class frmML;

// The folder chooser of the order-code page window.
class frmDir2 : public FolderChooser
{
    Q_OBJECT
public:
    explicit frmDir2(frmML *owner);
};
