#pragma once

#include <QString>

// The order code of an HTML-code page, read as a browser reads it.
namespace pagewright {

struct OrderCodeCheck {
    // Set when the code cannot work on the page (no link or form to an https
    // address, a comment or tag left open): why, for the reseller.
    QString refusal;
    // Set when a form of the code charges another amount or currency than
    // the page's price: what differs. The reseller may keep the code.
    QString priceMismatch;
};

// Checks order code for a page priced at pageCents US cents. Linear in the
// code's length.
OrderCodeCheck checkOrderCode(const QString &code, int pageCents);

// Empty when text reads as HTML text (no NUL or other control characters but
// tab and line ends, and at least one tag); otherwise why not.
QString htmlTextProblem(const QString &text);

} // namespace pagewright
