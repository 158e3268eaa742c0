#pragma once

// What the command line and the batch runner share: lines on the terminal,
// the answers of --force and --no-clobber, and reading a text file.

#include "page/PageGenerator.h"

#include <cstdio>

namespace pagewright {

// Text on a terminal: control characters of names and paths escaped, only
// the message's own line breaks kept.
void printLine(std::FILE *stream, const QString &text);
void printError(const QString &text);
// A message as one text: its title, then its text.
QString messageText(const Message &message);
void printMessage(const Message &message);

// A doubtful value is refused unless --force is given; with it, a warning.
Confirmer forceOrRefuse(bool force, const Reporter &report);
// Scripts rely on a page being replaced; --no-clobber keeps an existing file.
// A file that pagewright did not write is kept unless --force is given.
Replacer keepOrReplace(bool noClobber, bool force, const Reporter &report);

enum class TextEncoding { Utf8, Utf16, Windows1252, Unreadable };
// Text as spreadsheets save it: UTF-16 with its byte order mark, UTF-8, or
// else Windows-1252 (which holds Latin-1's letters); `encoding` says which.
QString decodeText(const QByteArray &bytes, TextEncoding &encoding);

// A text file's contents (at most 16 MB), decoded as UTF-8; false with a
// message when it cannot be read. `what` names the file's role in messages.
// With `encoding`, a file that is not UTF-8 is also read as decodeText
// reads it, and `encoding` says how.
bool readTextFile(const QString &fileName, QString &code, const Reporter &report,
                  const QString &what = QStringLiteral("order code"), TextEncoding *encoding = nullptr);

} // namespace pagewright
