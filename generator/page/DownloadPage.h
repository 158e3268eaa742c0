#pragma once

#include <QByteArray>
#include <QString>

// The buyer's download page: where the payment service sends a buyer after
// the payment. Its name is random and long, so that no one reaches it
// without paying by guessing; the sales page never names it.
namespace pagewright {

// "download-" and 32 random hexadecimal digits (128 bits), ".html".
QString newDownloadPageName();

// Empty when link can be the package's download link on the page: a file
// name or relative path on the reseller's site (no "..", no scheme), or an
// https address; otherwise why not.
QString downloadLinkProblem(const QString &link);

// The download page: thanks, the download link and the seller's address.
QByteArray assembleDownloadPage(const QString &link, const QString &email);

} // namespace pagewright
