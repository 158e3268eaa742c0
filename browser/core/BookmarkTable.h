#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The bookmarks window's catalogue: six tabs of outside sites, each entry a
// link title over a description, with the address it opens and the address
// the main window's address box shows when it opens there.
namespace BookmarkTable {

enum class LinkKind {
    Site,      // the site's own address
    Affiliate, // payment-service affiliate link with the vendor's identifier
    Referral,  // the service's referral address with the vendor's identifier or number
    Tracking,  // affiliate-tracking address; the display address is the site's home
};

struct Entry {
    int tab;   // index into tabCaptions()
    int order; // 1 at the top of its tab
    QString titleLabel;       // objectName of the title label
    QString descriptionLabel; // objectName of the description label
    QString title;
    QString description;
    QString link;    // opened
    QString display; // shown in the address box
    LinkKind kind;
};

// The captions, leading blanks included, by tab index.
const QStringList &tabCaptions();

// All entries, by tab and then from the top.
const QList<Entry> &entries();

} // namespace BookmarkTable
