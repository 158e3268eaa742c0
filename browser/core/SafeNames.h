#pragma once

#include <QString>

// Names and addresses shown to the user that cannot pretend to be something
// else: bidirectional controls can reverse what follows them ("gnp.exe" read
// as "exe.png"), control characters can hide or break a line.
namespace SafeNames {

// Bidirectional formatting controls (U+200E/U+200F, U+061C, U+202A-U+202E,
// U+2066-U+2069) and control characters (C0, DEL, C1).
bool isDisguising(char32_t c);

// A file name to suggest: bidirectional controls removed, control characters
// replaced by "_", blanks and dots trimmed from the ends; `fallback` when
// nothing is left.
QString suggestedFileName(const QString &name, const QString &fallback = QStringLiteral("download"));

// An address to show: every disguising character percent-encoded (its UTF-8
// bytes), everything else as it is.
QString escapedAddress(const QString &address);

} // namespace SafeNames
