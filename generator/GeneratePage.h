#pragma once

#include "SalesPage.h"

#include <QSet>

#include <functional>

class QWidget;

namespace pagewright {

struct PageRequest {
    OrderKind kind;
    QString order;
    QString email;
    QString folder;
    QString pageName;
    QString price; // as typed; empty for the package's list price
};

// What "Generate Page" tells the user: a message box in the windows, a line
// on standard error from the command line.
struct Message {
    enum Kind { Error, Information };
    Kind kind;
    QString title;
    QString text;
    QString page = {}; // the page written, for "Done!": the windows offer to open it
};
using Reporter = std::function<void(const Message &)>;

// Asked when a value looks wrong but a page can still be written (an order
// link that is no web address, an e-mail field that is not one address):
// gets the problem, returns true to write the page anyway.
using Confirmer = std::function<bool(const QString &problem)>;

// Asked before a page replaces an existing file of its name: gets the path,
// returns true to replace it. Without one, the page replaces it.
using Replacer = std::function<bool(const QString &path)>;

// "Generate Page" of both page windows and of the command line: checks the
// fields, puts the site's files that the folder lacks beside the page, writes
// the page and reports how it went. Line breaks are removed from the
// one-line values (all but order code). One generator serves a whole batch:
// it looks for the site's files once per folder.
class PageGenerator
{
public:
    PageGenerator(Reporter report, Confirmer confirm, Durability durability = Durability::Flushed,
                  Replacer replace = {});

    // True when the page was written.
    bool generate(const PageRequest &request);

private:
    Reporter m_report;
    Confirmer m_confirm;
    Durability m_durability;
    Replacer m_replace;
    QString m_defaultFolder;
    QSet<QString> m_siteReady; // folders that hold the site's files
};

// One page from a window, reporting in message boxes owned by owner and
// asking there about doubtful values and before replacing a page. "Done!"
// offers to open the page and its folder.
bool generatePage(QWidget *owner, const PageRequest &request);

// A message box with the message's icon and an OK button; its text is plain
// text, never markup, and a long name in it is wrapped. With a page, it also
// offers "Open Page" and "Open Folder".
void showMessage(QWidget *owner, const Message &message);

// text with a zero-width space after every `width` characters without a blank,
// so that a label can wrap a long name.
QString wrapLongWords(const QString &text, qsizetype width = 60);

} // namespace pagewright
