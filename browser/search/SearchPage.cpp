#include "SearchPage.h"

#include "PackagePages.h"
#include "SearchQuery.h"

#include <QCoreApplication>
#include <QLocale>
#include <QUrlQuery>

namespace SearchPage {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("SearchPage", text);
}

QString number(int value)
{
    // Grouped the English way whatever the system's locale: 12345 becomes 12,345.
    return QLocale(QLocale::English).toString(value);
}

// Covers angle brackets, ampersands and double quotes but not single quotes, so an attribute
// filled with it must stand in double quotes.
QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// A name in the page: shown safe and isolated from the text around it.
QString name(const QString &text)
{
    return QStringLiteral("<bdi>%1</bdi>").arg(escaped(shownName(text)));
}

QString names(const QStringList &files)
{
    QStringList shown;
    for (const QString &file : files)
        shown << name(file);
    return shown.join(QStringLiteral(", "));
}

// The snippet with the words found marked.
QString marked(const QString &snippet)
{
    // Escaped first: the other way round, the mark tags themselves would be escaped and show as
    // text.
    QString html = escaped(snippet);
    html.replace(QChar(PackageIndex::markStart), QLatin1String("<mark>"));
    html.replace(QChar(PackageIndex::markEnd), QLatin1String("</mark>"));
    return html;
}

QString pageStart(const QString &terms, bool reload)
{
    const QString title = terms.trimmed().isEmpty() ? tr("Search this package")
                                                    : tr("Search: %1").arg(terms.simplified());
    QString html = QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n");
    if (reload)
        html += QStringLiteral("<meta http-equiv=\"refresh\" content=\"1\">\n");
    // The style sheet and picture are relative: from /search they resolve to the package's root,
    // so a searchPath one level deeper would break them.
    html += QStringLiteral("<title>%1</title>\n<link rel=\"stylesheet\" href=\"package.css\">\n"
                           "<style>.page{overflow-wrap:anywhere}"
                           "mark{background:#ffe08a;color:inherit;padding:0 1px}"
                           ".hit{margin:0 0 12px 0}.hit h3{font-size:13px;margin:0 0 2px 0}"
                           "form.search{margin:0 0 10px 0}form.search input{width:300px}"
                           "progress{width:300px}</style>\n</head>\n<body>\n<div class=\"page\">\n\n"
                           "<img class=\"header\" src=\"images/header.png\" width=\"540\" height=\"72\" "
                           "alt=\"Corvane eBook Package\">\n\n<div class=\"nav\">\n")
                .arg(escaped(title));
    for (const PackagePages::Page &page : PackagePages::pages)
        html += QStringLiteral("  <a href=\"%1\">%2</a>\n").arg(page.file, escaped(page.name));
    html += QStringLiteral("  <span class=\"here\">%1</span>\n</div>\n\n<h1>%1</h1>\n")
                .arg(escaped(tr("Search this package")));
    // The form asks for search?q=..., which termsOf reads. One arg() call replaces all three
    // values in a single pass: a %2 typed by the user stays text, where chained calls would fill
    // it.
    html += QStringLiteral("<form class=\"search\" action=\"search\" method=\"get\" role=\"search\">"
                           "<input type=\"search\" name=\"q\" value=\"%1\" aria-label=\"%2\"> "
                           "<button type=\"submit\">%3</button></form>\n")
                .arg(escaped(terms), escaped(tr("Words to find in the package")), escaped(tr("Search")));
    html += QStringLiteral("<p class=\"meta hint\">%1</p>\n")
                .arg(escaped(tr("Every word must be on the page. \"Words in quotes\" are found side by side, "
                                "rece* finds words that begin so, -word leaves out pages with that word.")));
    return html;
}

QString noticeBlock(const QString &notice)
{
    return notice.isEmpty() ? QString()
                            : QStringLiteral("<div class=\"note\" role=\"status\">%1</div>\n").arg(escaped(notice));
}

QByteArray pageEnd(QString html)
{
    html += QStringLiteral("\n<div class=\"footer\">%1</div>\n\n</div>\n</body>\n</html>\n")
                .arg(escaped(tr("Corvane eBook Package \u00B7 search of the eBooks and pages in this folder")));
    return html.toUtf8();
}

} // namespace

QString shownName(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_Format || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            shown += QStringLiteral("<U+%1>").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
        else
            shown += QStringView(QChar::fromUcs4(c));
    }
    return shown;
}

QUrl searchAddress(const QString &terms, int start)
{
    QUrl address;
    address.setScheme(QString::fromLatin1(PackagePages::scheme));
    address.setPath(searchPath);
    address.setQuery(QStringLiteral("q=") + QString::fromLatin1(QUrl::toPercentEncoding(terms))
                         + (start > 0 ? QStringLiteral("&start=%1").arg(start) : QString()),
                     QUrl::StrictMode);
    return address;
}

int startOf(const QUrl &address)
{
    bool number = false;
    const int start = QUrlQuery(address).queryItemValue(QStringLiteral("start")).toInt(&number);
    return number && start > 0 ? start : 0;
}

QUrl readAddress(const QString &file, int page, const QString &terms)
{
    QUrl address;
    address.setScheme(QString::fromLatin1(PackagePages::scheme));
    address.setPath(readPath);
    // Without terms the q item is left out. With them, "red fox", books/a.pdf and page 5 give
    // q=red%20fox&file=books/a.pdf&page=5.
    const QString searched = terms.isEmpty()
                                 ? QString()
                                 : QStringLiteral("q=%1&").arg(QString::fromLatin1(QUrl::toPercentEncoding(terms)));
    address.setQuery(searched
                         + QStringLiteral("file=%1&page=%2")
                               .arg(QString::fromLatin1(QUrl::toPercentEncoding(file, "/")))
                               .arg(page),
                     QUrl::StrictMode);
    return address;
}

QString termsOf(const QUrl &address)
{
    // A form sends blanks as "+" and a plus as "%2B".
    const QStringList items = address.query(QUrl::FullyEncoded).split(QLatin1Char('&'));
    for (QString item : items) {
        // The query is split while still encoded, so a %26 inside the terms is no separator. Plus
        // signs become blanks before decoding, or a real plus from %2B would be lost too:
        // c%2B%2B+book gives "c++ book". The first q item wins.
        if (item.startsWith(QLatin1String("q=")))
            return QUrl::fromPercentEncoding(item.mid(2).replace(QLatin1Char('+'), QLatin1Char(' ')).toLatin1());
    }
    return {};
}

ReadRequest readRequestOf(const QUrl &address)
{
    const QUrlQuery query(address);
    // toInt() gives 0 for a missing or unreadable page. Words left out by a minus are not passed
    // on: q=fox+-dog gives fox alone.
    return {query.queryItemValue(QStringLiteral("file"), QUrl::FullyDecoded),
            query.queryItemValue(QStringLiteral("page")).toInt(), SearchQuery::words(termsOf(address))};
}

QByteArray resultsPage(const Outcome &outcome)
{
    QString html = pageStart(outcome.terms, false);
    html += noticeBlock(outcome.notice);
    const PackageIndex::Results &results = outcome.results;
    const SearchQuery::Query query = SearchQuery::parse(outcome.terms);
    if (query.terms.isEmpty()) {
        html += QStringLiteral("<p>%1</p>\n").arg(escaped(tr("Type the words to look for, then press Enter.")));
    } else if (query.onlyExclusions()) {
        html += QStringLiteral("<p>%1</p>\n")
                    .arg(escaped(tr("Add a word to look for: a search cannot be only of words to leave out.")));
    } else if (!results.error.isEmpty()) {
        html += QStringLiteral("<p>%1</p>\n")
                    .arg(escaped(tr("The search could not be done: %1").arg(results.error)));
    } else if (results.total == 0) {
        html += QStringLiteral("<p>%1</p>\n")
                    .arg(escaped(tr("No page of the package answers this search: %1.").arg(query.described())));
    } else {
        const int first = outcome.start + 1;
        const int last = outcome.start + int(results.hits.size());
        QString summary = results.total == 1 ? tr("Found on 1 page.") : tr("Found on %1 pages.").arg(number(results.total));
        if (results.hits.isEmpty())
            summary += QLatin1Char(' ') + tr("There are no results from number %1 on.").arg(number(first));
        else if (outcome.start > 0 || results.total > last)
            summary += QLatin1Char(' ') + tr("Shown: %1 to %2, best first.").arg(number(first), number(last));
        html += QStringLiteral("<p>%1</p>\n").arg(escaped(summary));
        for (const PackageIndex::Hit &hit : results.hits) {
            const bool book = hit.page > 0;
            const QString link =
                book ? readAddress(hit.file, hit.page, outcome.terms).toString(QUrl::FullyEncoded) : hit.file;
            const QString where = book ? escaped(tr("Page %1 \u00B7").arg(hit.page)) + QLatin1Char(' ') + name(hit.file)
                                       : escaped(tr("Package page \u00B7")) + QLatin1Char(' ') + name(hit.file);
            html += QStringLiteral("<div class=\"hit\">\n<h3><a href=\"%1\">%2</a></h3>\n<p class=\"meta\">%3</p>\n"
                                   "<p>%4</p>\n</div>\n")
                        .arg(escaped(link), name(hit.title), where, marked(hit.snippet));
        }
        // The rest of the results, a page at a time.
        QStringList moves;
        if (outcome.start > 0)
            moves << QStringLiteral("<a rel=\"prev\" href=\"%1\">%2</a>")
                         .arg(escaped(searchAddress(outcome.terms, std::max(0, outcome.start - resultsPerPage))
                                          .toString(QUrl::FullyEncoded)),
                              escaped(tr("Previous results")));
        if (results.total > last && !results.hits.isEmpty())
            moves << QStringLiteral("<a rel=\"next\" href=\"%1\">%2</a>")
                         .arg(escaped(searchAddress(outcome.terms, last).toString(QUrl::FullyEncoded)),
                              escaped(tr("Next results")));
        if (!moves.isEmpty())
            html += QStringLiteral("<p class=\"pages\">%1</p>\n").arg(moves.join(QStringLiteral(" \u00B7 ")));
    }
    const auto note = [&html](const QString &label, const QString &sentence) {
        html += QStringLiteral("<div class=\"note\"><b>%1</b> %2</div>\n").arg(escaped(label), sentence);
    };
    if (!outcome.damagedFiles.isEmpty())
        note(tr("Not searched:"), tr("%1 cannot be read (damaged or not a PDF file).").arg(names(outcome.damagedFiles)));
    if (!outcome.lockedFiles.isEmpty())
        note(tr("Not searched:"), (outcome.lockedFiles.size() == 1 ? tr("%1 is locked with a password.")
                                                                     : tr("%1 are locked with a password."))
                                      .arg(names(outcome.lockedFiles)));
    if (!outcome.slowFiles.isEmpty())
        note(tr("Not searched:"), tr("%1 took too long to read.").arg(names(outcome.slowFiles)));
    if (!outcome.cutFiles.isEmpty())
        note(tr("Searched in part:"), tr("only the first %1 pages of %2 are searched.")
                                          .arg(number(PackageIndex::maxPages()), names(outcome.cutFiles)));
    return pageEnd(html);
}

QByteArray progressPage(const QString &terms, int done, int total, const QString &notice)
{
    QString html = pageStart(terms, true);
    html += noticeBlock(notice);
    const QString text = total > 0 ? tr("Building the search index: %1 of %2 files read.").arg(number(done), number(total))
                                   : tr("Looking at the package's files\u2026");
    // max is at least 1, as HTML wants it above zero: 0 of 0 gives an empty bar. The attributes
    // take plain digits, since the comma from number() would cut 1,200 down to 1.
    html += QStringLiteral("<p role=\"status\">%1</p>\n<progress max=\"%2\" value=\"%3\" aria-label=\"%4\"></progress>\n"
                           "<p class=\"meta\">%5</p>\n")
                .arg(escaped(text))
                .arg(std::max(total, 1))
                .arg(done)
                .arg(escaped(tr("Search index progress")),
                     escaped(tr("The results appear here by themselves. Only the first search waits this long.")));
    return pageEnd(html);
}

} // namespace SearchPage
