#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTextFormat>

#include <memory>
#include <utility>

class QPdfWriter;
class QTextBlock;
class QTextCursor;
class QTextDocument;

// A chapter (level 2) or section (level 3) heading and where it lies.
struct Heading {
    int level = 0;
    QString text;
    int page = 0; // 0-based
    qreal top = 0; // points from the page's top edge
};

// A link in the text and where it is drawn, one per line it covers.
struct LinkSpot {
    QString target; // "#heading-name" in the book, or an outside address
    int page = 0; // 0-based
    QRectF area; // points from the page's top-left corner
};

// Where a link's address is kept in the text: the layout draws it as text
// only, and the PDF's links are written afterwards from linkSpots().
constexpr int linkTargetProperty = QTextFormat::UserProperty + 1;

// A heading's name as links in the sources write it: lower case, each run
// of other characters than letters and digits one "-" ("7. The desk" is
// "7-the-desk").
QString headingName(const QString &heading);

// The book laid out on the PDF writer's pages the way a book is set: a
// heading never last on its page, a table row never split, a table's header
// row repeated on each page it spans, no word broken.
class BookLayout
{
public:
    BookLayout(const QTextDocument &book, QPdfWriter &pdf);
    ~BookLayout();

    int pageCount() const;
    // The headings of chapters and sections; `pointsPerPixel` turns layout
    // units into points, `margin` is the page's own margin in points.
    QList<Heading> headings(qreal pointsPerPixel, qreal margin) const;
    // The links of the text, in the same units as headings().
    QList<LinkSpot> linkSpots(qreal pointsPerPixel, qreal margin) const;
    // Draws each page with what lies inside its text area only, and its
    // number at the foot.
    void draw(QPdfWriter &pdf) const;

private:
    int pageOf(qreal y) const { return int(y / m_page.height()); }
    void fitColumns(QPdfWriter &pdf);
    std::pair<qreal, qreal> extent(const QTextBlock &block) const;
    void breakBefore(QTextCursor cursor);
    bool splitAcrossPages(const QTextBlock &block);
    bool moveRow(const QTextBlock &block, bool &moved);
    bool keepTogether();

    std::unique_ptr<QTextDocument> m_book;
    QSizeF m_page;
    qreal m_scale; // device pixels per layout unit of margins and paddings
    qreal m_margin; // device pixels
};
