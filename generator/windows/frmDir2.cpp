/*
 * Ties a folder chooser to the Text10 field of its frmML owner.
 */
#include "windows/frmDir2.h"

#include "windows/frmML.h"

frmDir2::frmDir2(frmML *owner)
    : FolderChooser(owner, owner->Text10)
{
    setObjectName(QStringLiteral("frmDir2"));
}
