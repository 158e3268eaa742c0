#pragma once

#include <QLocale>

namespace corvane {

// The locale numbers, sizes and dates are written in: the system's when it
// is an English one, as the programs' texts are English; else US English,
// so "1.5 MB of 3 MB" never mixes another script's digits and units into
// English words.
QLocale interfaceLocale();

} // namespace corvane
