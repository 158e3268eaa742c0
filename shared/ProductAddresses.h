#pragma once

#include <QString>

// Every outside address the programs open, in one place. The vendor host is a
// reserved .example name until the product owner sets the real one; third-party
// services use their public hosts, over https.
namespace corvane::addresses {

inline const QString vendorHost = QStringLiteral("www.corvane-ebooks.example");
inline const QString vendorSite = QStringLiteral("https://www.corvane-ebooks.example");
inline const QString vendorSupportEmail = QStringLiteral("support@corvane-ebooks.example");

QString vendorPage(const QString &path); // vendorSite + path ("/" for the home page)

// Payment service affiliate links: redirect host, "/?" + affiliate id + "/" + product.
inline const QString affiliateRedirectHost = QStringLiteral("https://hop.clickbank.net");
inline const QString affiliateId = QStringLiteral("corvane");
QString affiliateLink(const QString &productId);

inline const QString ebookStore = QStringLiteral("https://www.gutenberg.org/");

// Web search: the typed terms are appended percent-encoded.
inline const QString searchQueryPrefix =
    QStringLiteral("https://www.google.com/search?hl=en&ie=UTF-8&oe=UTF-8&q=");

inline const QString paypalSite = QStringLiteral("https://www.paypal.com");
QString paypalOrderCodeHelp();

// Vendor pages by path.
inline const QString pathAffiliates = QStringLiteral("/affiliates.html");
inline const QString pathContact = QStringLiteral("/contact.html");
inline const QString pathGettingStarted = QStringLiteral("/members/downloads/tov/getting-started/index.html");
inline const QString pathTellAFriend =
    QStringLiteral("/cgi-script/csRecommend/csRecommend.cgi?command=showrecommend&page=");

} // namespace corvane::addresses

namespace corvane::addresses {

// The vendor's own order page at its payment service (linked from the sales page).
inline const QString vendorOrderPage = QStringLiteral("https://1.corvane.pay.clickbank.net/");

} // namespace corvane::addresses

namespace corvane::addresses {

// The vendor's numbers at outside services other than the payment service
// (the bookmarks of packview).
inline const QString hostingAffiliateNumber = QStringLiteral("48213");
inline const QString trafficExchangeMemberNumber = QStringLiteral("20817");
// The update check's files and the package installer, on the vendor's site.
inline const QString pathUpdateVersion = QStringLiteral("/members/update/curver.txt");
inline const QString pathUpdateDetail = QStringLiteral("/members/update/curverdtl.txt");
inline const QString pathInstaller = QStringLiteral("/members/downloads/tov/corvane-ebook-package.exe");

} // namespace corvane::addresses
