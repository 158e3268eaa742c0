#pragma once

#include <QFont>

class QScreen;
class QWidget;

namespace corvane {

// The windows' text face: Verdana 8.25 pt where installed, else DejaVu Sans
// or the system's sans-serif face.
QFont formFont();

// Moves `window` so that its frame is centred on the available area of
// `screen`; nothing happens without a screen.
void centreOnScreen(QWidget *window, const QScreen *screen);

// Centres `window` on its screen when it is first shown, never again (the
// user may move it afterwards).
void centreOnFirstShow(QWidget *window);

} // namespace corvane
