#pragma once

// The windows' side of "Generate Page": message boxes for what the page
// generator reports and asks.

#include "page/PageGenerator.h"

class QWidget;

namespace pagewright {

// One page from a window, reporting in message boxes owned by owner and
// asking there about doubtful values and before replacing a page. "Done!"
// offers to open the page and its folder.
bool generatePage(QWidget *owner, const PageRequest &request);

// A message box with the message's icon and an OK button; its text is plain
// text, never markup, and a long name in it is wrapped. With a page, it also
// offers "Open Page" and "Open Folder".
void showMessage(QWidget *owner, const Message &message);

// text with a zero-width space after every `width` characters without a blank,
// so that a label can wrap a long name. 48 characters of the form font still
// fit the message box of a 512-pixel-wide screen (1024x768 at twice the scale).
QString wrapLongWords(const QString &text, qsizetype width = 48);

} // namespace pagewright
