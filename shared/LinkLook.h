#pragma once

#include <QCursor>
#include <QString>

class QLabel;

namespace corvane {

// Pure blue text, as every link label of both programs has.
void ColourLinkLabel(QLabel *label);

// The full link look: underlined, pure blue, and the hand pointer from
// "Hand.cur" in the program folder (loaded afresh for every label). When the
// cursor file cannot be loaded the standard pointing-hand cursor is used.
void StyleLinkLabel(QLabel *label);

// Loads a Windows cursor file (.cur) with its hot spot; the standard
// pointing-hand cursor when the file is missing or unreadable.
QCursor loadCursorFile(const QString &path);

} // namespace corvane
