#pragma once

#include <QList>
#include <QString>

// What the package's licence lets a reseller do and what it forbids, as the
// Terms of Use (agreement.txt) and packview's Reselling page state it. Every
// text the programs ship about resale rights must agree with this list.
namespace corvane::resale {

// Prices in cents of US dollars. The list price is what the vendor charges;
// the minimum is the lowest price the licence allows a reseller to sell at.
inline constexpr int listPriceCents = 2700;
inline constexpr int minimumPriceCents = 1700;
// How a price is written: "US$27", "US$19.50".
inline const QString currencySymbol = QStringLiteral("US$");

struct Right {
    QString id;       // named in the sales page as data-right="id"
    bool allowed;
    QString statement; // in the licence's own terms
};

inline const QList<Right> &rights()
{
    static const QList<Right> list = {
        {QStringLiteral("sell-complete"), true,
         QStringLiteral("Sell the complete package, unchanged, at the minimum price or above, and keep the proceeds.")},
        {QStringLiteral("bonus-complete"), true,
         QStringLiteral("Give the complete package away, unchanged, as a bonus with a product of your own.")},
        {QStringLiteral("pass-rights"), true,
         QStringLiteral("Pass the same resell rights on to your buyers.")},
        {QStringLiteral("use"), true, QStringLiteral("Install and use the package on your own computers.")},
        {QStringLiteral("below-minimum"), false, QStringLiteral("Sell the package below the minimum price.")},
        {QStringLiteral("separate-titles"), false,
         QStringLiteral("Sell, license or give away the eBooks or programs one by one, or put a single title into "
                        "another collection.")},
        {QStringLiteral("change"), false,
         QStringLiteral("Change, translate or adapt the eBooks, their titles or the name of their author.")},
        {QStringLiteral("rent"), false, QStringLiteral("Rent, lease or lend the package or any part of it.")},
    };
    return list;
}

} // namespace corvane::resale
