#pragma once

#include "SalesPage.h"

#include <functional>

class QWidget;

namespace pagewright {

struct PageRequest {
    OrderKind kind;
    QString order;
    QString email;
    QString folder;
    QString pageName;
};

// What "Generate Page" tells the user: a message box in the windows, a line
// on standard error from the command line.
struct Message {
    enum Kind { Error, Information };
    Kind kind;
    QString title;
    QString text;
};
using Reporter = std::function<void(const Message &)>;

// "Generate Page" of both page windows and of the command line: checks the
// fields, writes the page and reports how it went. Line breaks are removed
// from the one-line values (all but order code). Returns true when the page
// was written.
bool generatePage(const PageRequest &request, const Reporter &report);

// The same, reporting in message boxes owned by owner.
bool generatePage(QWidget *owner, const PageRequest &request);

// A message box with the message's icon and an OK button; its text is plain
// text, never markup.
void showMessage(QWidget *owner, const Message &message);

} // namespace pagewright
