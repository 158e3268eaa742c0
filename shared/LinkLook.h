#pragma once

#include <QCursor>
#include <QList>
#include <QString>

class QLabel;

namespace corvane {

// Pure blue text, as every link label of both programs has.
void ColourLinkLabel(QLabel *label);

// The full link look for a window's link labels: underlined, pure blue, and
// the hand pointer from "Hand.cur" in the program folder, read once. When the
// cursor file cannot be loaded the standard pointing-hand cursor is used.
void StyleLinkLabels(const QList<QLabel *> &labels);

// Loads a Windows cursor file (.cur) with its hot spot; the standard
// pointing-hand cursor when the file is missing or unreadable.
QCursor loadCursorFile(const QString &path);

} // namespace corvane
