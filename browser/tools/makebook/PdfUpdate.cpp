// The incremental update: new objects appended after the writer's %%EOF with
// a cross-reference section that continues the writer's, so that the pages
// Qt wrote stay byte for byte as they are.
#include "PdfUpdate.h"

#include <QHash>
#include <QRegularExpression>
#include <QUrl>

namespace {

// A PDF hex string: the byte order mark FEFF, then four hex digits for each UTF-16 unit, so "A"
// gives <FEFF0041>. A character outside the basic plane takes two units, a surrogate pair. Hex
// needs no escapes for parentheses or backslashes in a heading.
QByteArray pdfText(const QString &text)
{
    QByteArray hex = "<FEFF";
    for (const QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex + '>';
}

QByteArray reference(qint64 id)
{
    return QByteArray::number(id) + " 0 R";
}

// Format 'f' matters: PDF numbers have no exponent form.
QByteArray number(qreal value)
{
    return QByteArray::number(value, 'f', 2);
}

// The numbers of the PDF as Qt writes it: its trailer, catalog and pages.
struct Structure {
    // Also the first free object number, as numbering starts at 0; Update counts on from here.
    qint64 size = -1; // objects so far
    qint64 root = -1;
    qint64 info = -1;
    qint64 previous = -1; // the last cross-reference section
    QByteArray catalog; // the catalog's dictionary, without << >>
    QList<qint64> pages; // page objects in order
    // Runs parallel to pages: the same index means the same page.
    QList<qint64> annotations; // each page's /Annots array object, -1 when none
};

// The first number that `pattern` captures in `pdf` from `from` on; -1 when none.
qint64 numberAt(const QByteArray &pdf, const char *pattern, qsizetype from)
{
    const QRegularExpression expression(QString::fromLatin1(pattern));
    // Latin-1 maps each byte to one character, so binary streams in the PDF pass through the
    // search without being decoded.
    const QRegularExpressionMatch match = expression.match(QString::fromLatin1(pdf.mid(from)));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

// The body of object `id` (between "obj" and "endobj"); empty when not found.
QByteArray objectBody(const QByteArray &pdf, qint64 id)
{
    // The leading newline keeps a search for object 12 from matching "112 0 obj". An id of -1 from
    // numberAt() matches no object, so callers get an empty body and test that.
    const QByteArray start = '\n' + QByteArray::number(id) + " 0 obj\n";
    const qsizetype at = pdf.lastIndexOf(start);
    const qsizetype end = at < 0 ? -1 : pdf.indexOf("endobj", at);
    return end < 0 ? QByteArray() : pdf.mid(at + start.size(), end - at - start.size());
}

// Follows trailer, catalog, page tree and pages in turn. On false, `s` may be partly filled and
// must not be used.
bool readStructure(const QByteArray &pdf, Structure &s)
{
    const qsizetype trailer = pdf.lastIndexOf("trailer");
    const qsizetype startXref = pdf.lastIndexOf("startxref");
    // Also catches a missing startxref, whose -1 lies below any trailer position.
    if (trailer < 0 || startXref < trailer)
        return false;
    s.size = numberAt(pdf, "/Size (\\d+)", trailer);
    s.root = numberAt(pdf, "/Root (\\d+) 0 R", trailer);
    s.info = numberAt(pdf, "/Info (\\d+) 0 R", trailer);
    s.previous = numberAt(pdf, "startxref\\s+(\\d+)", startXref);
    const QByteArray catalog = objectBody(pdf, s.root).trimmed();
    // /Info is not tested, as a trailer may do without it; finish() then leaves it out.
    if (s.size < 1 || s.root < 1 || s.previous < 0 || !catalog.startsWith("<<") || !catalog.endsWith(">>"))
        return false;
    s.catalog = catalog.mid(2, catalog.size() - 4).trimmed();
    const qint64 pagesObject = numberAt(s.catalog, "/Pages (\\d+) 0 R", 0);
    const QByteArray pages = objectBody(pdf, pagesObject);
    const qsizetype kidsAt = pages.indexOf("/Kids");
    const qsizetype kidsEnd = pages.indexOf(']', kidsAt);
    if (kidsAt < 0 || kidsEnd < 0)
        return false;
    static const QRegularExpression kid(QStringLiteral("(\\d+) 0 R"));
    for (const QRegularExpressionMatch &match : kid.globalMatch(QString::fromLatin1(pages.mid(kidsAt, kidsEnd - kidsAt)))) {
        s.pages.append(match.captured(1).toLongLong());
        // Only an array that is an object of its own is found, because writeLinks() replaces that
        // object and leaves the page object alone.
        s.annotations.append(numberAt(objectBody(pdf, s.pages.last()), "/Annots (\\d+) 0 R", 0));
    }
    return true;
}

// "Go to" a place: the page's top-left corner at `top` points from the top.
QByteArray destination(const Structure &s, int page, qreal top, qreal pageHeight)
{
    // PDF measures y upward from the page's bottom edge, hence the subtraction: on a page 595
    // points high, a heading 100 from the top lies at 495.00. The null keeps the reader's zoom.
    // `page` must be a valid index into s.pages.
    return "[" + reference(s.pages.at(page)) + " /XYZ 0 " + number(pageHeight - top) + " null]";
}

// Builds the update's objects; each gets the next free number.
class Update
{
public:
    // Keeps references only, so the PDF and the structure must outlive the Update.
    Update(const QByteArray &pdf, const Structure &structure)
        : m_pdf(pdf)
        , m_s(structure)
        , m_next(structure.size)
    {
    }
    // Hands out a number before its object is written, so that objects can refer to each other in
    // either direction. Each reserved number needs a write() before finish().
    qint64 reserve() { return m_next++; }
    // `id` is a reserved number or that of an object in the PDF, which the new body then replaces.
    // Write each id once, or the runs in finish() break.
    void write(qint64 id, const QByteArray &body)
    {
        // The offset counts from the start of the finished file and must be taken before the text
        // grows: with a PDF of 1000 bytes, the first object starts at 1001, after the newline
        // m_text begins with.
        m_offsets.append({id, m_pdf.size() + m_text.size()});
        m_text += QByteArray::number(id) + " 0 obj\n" + body + "\nendobj\n";
    }
    // Call once, after the last write(): it adds the table and trailer to m_text.
    QByteArray finish()
    {
        // Sorted by object number, so that consecutive numbers stand together: 1, 9, 40, 41, 42
        // become the subsections "1 1", "9 1" and "40 3".
        std::sort(m_offsets.begin(), m_offsets.end());
        const qint64 xref = m_pdf.size() + m_text.size();
        m_text += "xref\n";
        // One subsection per run of consecutive numbers.
        for (qsizetype i = 0; i < m_offsets.size();) {
            qsizetype run = 1;
            while (i + run < m_offsets.size() && m_offsets[i + run].first == m_offsets[i].first + run)
                ++run;
            m_text += QByteArray::number(m_offsets[i].first) + ' ' + QByteArray::number(run) + '\n';
            // An entry must be exactly 20 bytes, which is why a space stands before the newline.
            for (qsizetype j = i; j < i + run; ++j)
                m_text += QByteArray::number(m_offsets[j].second).rightJustified(10, '0') + " 00000 n \n";
            i += run;
        }
        // /Prev leads readers to the older table for objects not rewritten here.
        m_text += "trailer\n<<\n/Size " + QByteArray::number(m_next) + "\n/Root " + reference(m_s.root) + '\n'
                  + (m_s.info > 0 ? "/Info " + reference(m_s.info) + '\n' : QByteArray()) + "/Prev "
                  + QByteArray::number(m_s.previous) + "\n>>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        return m_pdf + m_text;
    }

private:
    const QByteArray &m_pdf;
    const Structure &m_s;
    qint64 m_next;
    QByteArray m_text = "\n";
    QList<std::pair<qint64, qint64>> m_offsets; // object, offset
};

// The outline: chapters at the top, each section under the chapter before
// it. Returns the outline's root object.
qint64 writeOutline(Update &update, const Structure &s, const PdfExtras &extras)
{
    // `parent` and `children` are indexes because `items` may move its elements as it grows.
    struct Item {
        qint64 id;
        int parent; // index into items, -1 for the outline's root
        Heading heading;
        QList<int> children;
    };
    // Needs at least one heading. The first always lands in `top`, whatever its level, so
    // top.first() below is valid.
    const qint64 root = update.reserve();
    QList<Item> items;
    QList<int> top;
    for (const Heading &heading : extras.headings) {
        // Levels 2, 3, 3, 2 give top {0, 3} and item 0 the children {1, 2}; the root's /Count is
        // then 4 and item 0's is 2, positive counts meaning entries shown open.
        const int parent = heading.level == 3 && !top.isEmpty() ? top.last() : -1;
        items.append({update.reserve(), parent, heading, {}});
        (parent < 0 ? top : items[parent].children).append(int(items.size()) - 1);
    }
    update.write(root, "<<\n/Type /Outlines\n/First " + reference(items[top.first()].id) + "\n/Last "
                           + reference(items[top.last()].id) + "\n/Count " + QByteArray::number(items.size()) + "\n>>");
    // A second pass, since /Next and /First need the numbers of later items.
    for (int i = 0; i < items.size(); ++i) {
        const Item &item = items[i];
        QByteArray body = "<<\n/Title " + pdfText(item.heading.text) + "\n/Parent "
                          + reference(item.parent < 0 ? root : items[item.parent].id) + '\n';
        const QList<int> &siblings = item.parent < 0 ? top : items[item.parent].children;
        const qsizetype at = siblings.indexOf(i);
        if (at > 0)
            body += "/Prev " + reference(items[siblings[at - 1]].id) + '\n';
        if (at + 1 < siblings.size())
            body += "/Next " + reference(items[siblings[at + 1]].id) + '\n';
        if (!item.children.isEmpty())
            body += "/First " + reference(items[item.children.first()].id) + "\n/Last "
                    + reference(items[item.children.last()].id) + "\n/Count " + QByteArray::number(item.children.size())
                    + '\n';
        body += "/Dest " + destination(s, item.heading.page, item.heading.top, extras.pageHeight) + "\n>>";
        update.write(item.id, body);
    }
    return root;
}

// The link annotations, added to each page's /Annots array. Returns false
// with `error` set for a link that leads nowhere.
bool writeLinks(Update &update, const QByteArray &pdf, const Structure &s, const PdfExtras &extras, QString *error)
{
    // A name shared by several headings leads to the last of them, as insert() replaces the
    // earlier entry.
    QHash<QString, const Heading *> byName;
    for (const Heading &heading : extras.headings)
        byName.insert(headingName(heading.text), &heading);
    QHash<int, QByteArray> added; // page, references of its new annotations
    for (const LinkSpot &link : extras.links) {
        QByteArray action;
        if (link.target.startsWith(QLatin1Char('#'))) {
            // The target is compared as written, without headingName(): "#7-the-desk" matches,
            // "#7-The-Desk" does not.
            const Heading *heading = byName.value(link.target.mid(1));
            if (!heading) {
                *error = QStringLiteral("the link %1 names no heading of the book").arg(link.target);
                return false;
            }
            action = "/Dest " + destination(s, heading->page, heading->top, extras.pageHeight);
        } else {
            const QUrl address(link.target, QUrl::StrictMode);
            const QString scheme = address.scheme();
            if (!address.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")
                                       && scheme != QLatin1String("mailto"))) {
                *error = QStringLiteral("the link %1 is neither a web nor a mail address").arg(link.target);
                return false;
            }
            // Hex again spares escaping parentheses in the address.
            action = "/A << /Type /Action /S /URI /URI <" + address.toEncoded().toHex().toUpper() + "> >>";
        }
        if (link.page < 0 || link.page >= s.pages.size() || s.annotations.at(link.page) < 0) {
            *error = QStringLiteral("the link %1 lies on no page that takes links").arg(link.target);
            return false;
        }
        const qint64 id = update.reserve();
        const QRectF &r = link.area;
        // Top and bottom swap roles in PDF's upward y: an area from 100 to 112 on a page 595 high
        // spans 483 to 495.
        update.write(id, "<<\n/Type /Annot\n/Subtype /Link\n/Rect [" + number(r.left()) + ' '
                             + number(extras.pageHeight - r.bottom()) + ' ' + number(r.right()) + ' '
                             + number(extras.pageHeight - r.top()) + "]\n/Border [0 0 0]\n" + action + "\n>>");
        added[link.page] += ' ' + reference(id);
    }
    // References are gathered by page first so that each array is rewritten once, with all its new
    // links.
    for (auto page = added.cbegin(); page != added.cend(); ++page) {
        // The writer's array (empty when it wrote no links itself), with ours after.
        const qint64 array = s.annotations.at(page.key());
        QByteArray before = objectBody(pdf, array).trimmed();
        if (!before.startsWith('[') || !before.endsWith(']')) {
            *error = QStringLiteral("a page's link list is not an array");
            return false;
        }
        // "[7 0 R]" with a new link 40 becomes "[7 0 R 40 0 R ]", under the array's old number.
        before.chop(1);
        update.write(array, before.trimmed() + page.value() + " ]");
    }
    return true;
}

} // namespace

// `error` must not be null. A failure part way leaves no trace, as the update grows in its own
// buffer.
QByteArray withExtras(const QByteArray &pdf, const PdfExtras &extras, QString *error)
{
    Structure s;
    if (!readStructure(pdf, s)) {
        *error = QStringLiteral("the PDF writer's output has an unexpected structure");
        return {};
    }
    // Headings and links carry the layout's page numbers, which index s.pages later, so the counts
    // must agree first.
    if (s.pages.size() != extras.pageCount) {
        *error = QStringLiteral("the PDF has %1 pages, the layout %2").arg(s.pages.size()).arg(extras.pageCount);
        return {};
    }
    Update update(pdf, s);
    QByteArray catalog = s.catalog;
    if (!extras.headings.isEmpty())
        catalog += "\n/Outlines " + reference(writeOutline(update, s, extras)) + "\n/PageMode /UseOutlines";
    if (!writeLinks(update, pdf, s, extras, error))
        return {};
    // The catalog keeps its number, with the writer's entries first and the outline's after them.
    update.write(s.root, "<<\n" + catalog + "\n>>");
    return update.finish();
}
