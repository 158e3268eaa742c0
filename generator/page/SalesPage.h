#pragma once

#include "page/PageWriter.h"

#include <QByteArray>
#include <QString>

// The sales page: five fixed fragments with the reseller's values between them,
// written as one UTF-8 file.
namespace pagewright {

enum class OrderKind {
    SingleUrl, // the order link is one web address: the order button links to it
    HtmlCode,  // the order link is a block of HTML code inserted where the button stands
};

struct Fragments {
    QByteArray text1, text2, text5, text6, text7;
};

// The fixed fragments of one page window, from the program's resources.
Fragments fragments(OrderKind kind);

// '&', '<', '>' and '"' as character references, so the text stays text
// inside an attribute value or element content.
QString escapeHtml(const QString &text);

// The text of a one-line field: line breaks removed (an address holds none).
QString withoutLineBreaks(const QString &text);

// A text box's raw text (non-breaking spaces kept) with its paragraph and
// line separators as '\n'.
QString fromRawText(const QString &raw);

// Control characters (C0, DEL, C1) and the bidirectional overrides as
// visible escapes ("\x1B", "\u202E"), so that text shown to the user cannot
// steer a terminal or reorder what is shown around it. `keep` is left as it is.
QString escapeControls(const QString &text, QChar keep = QChar());

// A typed name as messages show it: control characters escaped, a long name
// cut after `shown` characters, with its length.
QString shownName(const QString &name, qsizetype shown = 80);

// Empty when link is a complete web address (http or https, with a host);
// otherwise the message that says why the page's order button would not work.
QString orderLinkProblem(const QString &link);

// Empty when text is one e-mail address: one "@" with text on both sides, no
// blanks, line breaks or other control characters, and none of ",", ";", "?"
// or "%" (which would add addresses, mail headers or encoded line breaks to
// the mail link).
QString emailProblem(const QString &email);

// A price as the page shows it: "US$27", "US$19.50".
QString priceText(int cents);

// Reads a typed price: digits with an optional decimal part of one or two
// digits, with or without the page's currency ("US$", "$" or "USD" before
// it, or "USD" after it). Empty, with the amount in cents, when the price
// can be used; otherwise the reason, a price below the licence's minimum
// among them.
QString priceProblem(const QString &typed, int &cents);

// What a page says besides the reseller's order and address.
struct PageOptions {
    QString price;          // priceText of the price; empty for the list price
    int priceCents = 0;     // the same in cents (0: the list price), for the sample figures
    int guaranteeDays = 0;  // the reseller's money-back guarantee; 0: the page offers none
    QString pageFile;       // the page's own file name: the product list leads back to it
    bool downloadPage = false; // a download page for buyers is written with the page
};

// The marker every page carries in its first line: a file without it was
// not written by pagewright.
extern const QByteArray kPageMarker;

// True when bytes (the start of a file) begin with the page marker.
bool writtenByPagewright(const QByteArray &start);

// The whole page: Text1, Text2, order, Text5, e-mail, Text6, e-mail, Text7, CR LF.
// A single order link and the e-mail address lose any line breaks and are
// escaped; order code is inserted as typed, its line breaks written as CR LF
// like the rest of the file. The price (priceText) stands wherever the page
// names one. UTF-8 throughout.
// The order button stands again near the top of the page (the order value
// is written twice), and the @NAME@ marks of the fragments take the
// options' values.
QByteArray assemblePage(OrderKind kind, const QString &order, const QString &email, const QString &price = QString());
QByteArray assemblePage(OrderKind kind, const QString &order, const QString &email, const PageOptions &options);

// folder + the platform's separator + page name + ".html"; nothing trimmed.
QString pagePath(const QString &folder, const QString &pageName);

// The page name as the page's file name takes it: blanks around it trimmed
// and a typed ".html" or ".htm" ending taken off (the ending is added).
QString normalisedPageName(const QString &typed);

// Empty when the page name can be used as a file name; otherwise the message
// that tells the user why not.
QString pageNameProblem(const QString &pageName);

} // namespace pagewright
