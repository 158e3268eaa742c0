#pragma once

#include <QString>

// File names of books as the reader shows them, so that bidirectional and
// control characters in a name cannot make it or the text around it read as
// something else.
namespace BookNames {

// A name to show inside a sentence: its controls escaped and the whole
// isolated, so the sentence around it keeps its order.
QString inSentence(const QString &name);

// A name to show on its own (a list, a title): control, format and
// direction characters shown as <U+202E>.
QString escaped(const QString &name);

} // namespace BookNames
