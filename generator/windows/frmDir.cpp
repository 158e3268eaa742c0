/*
 * Ties a folder chooser to the Text10 field of its frmSL owner.
 */
#include "windows/frmDir.h"

#include "windows/frmSL.h"

frmDir::frmDir(frmSL *owner)
    : FolderChooser(owner, owner->Text10)
{
    setObjectName(QStringLiteral("frmDir"));
}
