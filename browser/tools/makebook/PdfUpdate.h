#pragma once

#include "BookLayout.h"

#include <QByteArray>
#include <QList>

// What Qt's PDF writer cannot write, added to its PDF as an incremental
// update: the outline (the table of contents) from the headings, and the
// links of the text, in-book ones as "go to" links to their heading's place
// and outside ones as address links. `pageHeight` is in points.
struct PdfExtras {
    QList<Heading> headings;
    QList<LinkSpot> links;
    int pageCount = 0;
    qreal pageHeight = 0;
};

// The PDF with the extras added. Fails (an empty result and `error` set)
// when the PDF's structure is not the simple one Qt writes, its page count
// differs from the layout's, or a link leads to no heading of the book or to
// an address that is neither a web nor a mail address.
QByteArray withExtras(const QByteArray &pdf, const PdfExtras &extras, QString *error);
