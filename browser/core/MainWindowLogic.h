#pragma once

#include "PackagePages.h"

#include <QString>
#include <QTime>

// Logic of the main window that needs no window.
namespace MainWindowLogic {

using PackagePages::ebookDownloadsFile;
using PackagePages::mainPageFile;
using PackagePages::resellingFile;
using PackagePages::softwareDownloadsFile;

// The clock of the status bar: "hh:mm AM/PM", hour 01 to 12.
QString clockText(const QTime &time);

// Which of the three stacked banners are visible.
struct Banners {
    bool ad1 = false;
    bool ad2 = false;
    bool ad3 = false;
    bool operator==(const Banners &) const = default;
};

// One rotation step: Ad1 -> Ad2 -> Ad3 -> Ad1, tested in that order; none
// visible stays none.
Banners rotateBanners(const Banners &now);

// What the address box shows for the browser's address: the page name of a
// package page (served by the package scheme, recognised by the last nine
// characters), else the full address with bidirectional and control
// characters percent-encoded, so the address reads as what it is.
QString addressBoxText(const QString &address);

// The texts that the address box drops when it gets the focus.
bool isAddressPlaceholder(const QString &text);

// Where the search box sends its terms: the search engine's query address
// with the terms as the value of q, percent-encoded.
QString searchAddress(const QString &terms);

// The search box's mode, read from SNum as a number; a text other than 0 or
// 1 takes the default, the system's browser.
enum class SearchMode { NewWindow, MainBrowser };
SearchMode searchMode(const QString &snum);

} // namespace MainWindowLogic
