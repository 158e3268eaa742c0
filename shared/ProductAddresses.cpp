/*
 * Joins fixed hosts, paths and ids into addresses, without encoding or checking them.
 */
#include "ProductAddresses.h"

namespace corvane::addresses {

QString vendorPage(const QString &path)
{
    // Adds no slash, so path must bring its own.
    return vendorSite + path;
}

QString affiliateLink(const QString &productId)
{
    return affiliateRedirectHost + QStringLiteral("/?") + affiliateId + QLatin1Char('/') + productId;
}

QString paypalOrderCodeHelp()
{
    return paypalSite + QStringLiteral("/cgi-bin/webscr?cmd=_pdn_xclick_techview_outside");
}

} // namespace corvane::addresses
