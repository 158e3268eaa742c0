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
Replacer keepOrReplace(bool noClobber, const Reporter &report);

// A text file's contents (at most 16 MB), decoded as UTF-8; false with a
// message when it cannot be read. `what` names the file's role in messages.
bool readTextFile(const QString &fileName, QString &code, const Reporter &report,
                  const QString &what = QStringLiteral("order code"));

} // namespace pagewright
