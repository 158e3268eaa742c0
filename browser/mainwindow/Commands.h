#pragma once

class frmBookmarks;
class frmMain;
class frmOptions;

// What every navigation label, menu item, toolbar button and picture link of
// the main window does, in one table, and the secondary windows they open.
namespace Commands {

// Connects each control of `window` to its command.
void connectAll(frmMain &window);

// The main window applies what these windows choose.
void connectOptions(frmOptions &dialog, frmMain &window);
void connectBookmarks(frmBookmarks &dialog, frmMain &window);

} // namespace Commands
