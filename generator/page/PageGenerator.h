#pragma once

#include "page/SalesPage.h"

#include <QSet>

#include <functional>

namespace pagewright {

struct PageRequest {
    OrderKind kind;
    QString order;
    QString email;
    QString folder;
    QString pageName;
    QString price; // as typed; empty for the package's list price
    int guaranteeDays = 0; // the reseller's money-back guarantee; 0: none offered
    QString download = {}; // the package's download link (file name or address); empty: no download page
    int folderFd = -1;     // the folder held open by the caller (a batch); -1: opened here from `folder`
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

// Asked before a page replaces an existing file of its name: gets the path
// and whether pagewright wrote that file (its marker), returns true to
// replace it. Without one, only a page pagewright wrote is replaced.
using Replacer = std::function<bool(const QString &path, bool writtenByPagewright)>;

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
    QSet<QString> m_siteReady; // folders that hold the site's files
};

} // namespace pagewright
