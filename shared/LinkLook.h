#pragma once

#include <QCursor>
#include <QString>

#include <initializer_list>

class QLabel;

namespace corvane {

// Pure blue text, as every link label of both programs has.
void ColourLinkLabel(QLabel *label);

// The full link look: underlined, pure blue, and the hand pointer from
// "Hand.cur" in the program folder. When the cursor file cannot be loaded the
// standard pointing-hand cursor is used.
void StyleLinkLabel(QLabel *label);
// The same for a window's labels, with the cursor file read once.
void StyleLinkLabels(std::initializer_list<QLabel *> labels);

// Loads a Windows cursor file (.cur) with its hot spot; the standard
// pointing-hand cursor when the file is missing or unreadable.
QCursor loadCursorFile(const QString &path);

} // namespace corvane
