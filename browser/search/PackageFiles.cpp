#include "PackageFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPolygonF>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace PackageFiles {

namespace {

constexpr qint64 maxPageFileSize = 4 << 20;
constexpr int maxEdgeLines = 8; // lines looked at at either end of a page
constexpr int maxPageCharacters = 1 << 17; // of a page's text: far more than a page holds

// The text a page shows: text drawn outside the page's visible area (its
// crop box) is no part of it. Each look at positions costs the PDF library
// a reading of the page, so the text comes with its bounds in one look;
// only when they leave the page are lines taken off the text's start and
// end while their middle lies outside.
QString visibleText(QPdfDocument &document, int page)
{
    // The text and its bounds in one reading of the page.
    const QPdfSelection all = document.getSelectionAtIndex(page, 0, maxPageCharacters);
    const QString text = all.text();
    if (text.isEmpty())
        return text;
    const QRectF visible(QPointF(0, 0), document.pagePointSize(page));
    if (visible.adjusted(-1, -1, 1, 1).contains(all.boundingRectangle()))
        return text;
    // Most often the library's rectangles are the text's lines, one each,
    // in order: then no more reading is needed.
    const QList<QPolygonF> rects = all.bounds();
    QList<std::pair<qsizetype, qsizetype>> lines; // [from, to) of each line with text
    for (qsizetype from = 0; from < text.size();) {
        const qsizetype next = text.indexOf(QLatin1Char('\n'), from);
        const qsizetype to = next < 0 ? text.size() : next + 1;
        if (!QStringView(text).mid(from, to - from).trimmed().isEmpty())
            lines.append({from, to});
        from = to;
    }
    if (rects.size() == lines.size()) {
        QString shown;
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (visible.contains(rects.at(i).boundingRect().center()))
                shown += QStringView(text).mid(lines.at(i).first, lines.at(i).second - lines.at(i).first);
        return shown;
    }
    const auto outside = [&](qsizetype from, qsizetype to) {
        const QRectF line = document.getSelectionAtIndex(page, int(from), int(to - from)).boundingRectangle();
        return !line.isEmpty() && !visible.contains(line.center());
    };
    qsizetype start = 0;
    qsizetype end = text.size();
    for (int looked = 0; looked < maxEdgeLines && start < end; ++looked) {
        const qsizetype next = text.indexOf(QLatin1Char('\n'), start);
        const qsizetype lineEnd = next < 0 || next >= end ? end : next + 1;
        if (!outside(start, lineEnd))
            break;
        start = lineEnd;
    }
    for (int looked = 0; looked < maxEdgeLines && start < end; ++looked) {
        const qsizetype previous = end >= 2 ? text.lastIndexOf(QLatin1Char('\n'), end - 2) : -1;
        const qsizetype lineStart = previous < start ? start : previous + 1;
        if (!outside(lineStart, end))
            break;
        end = lineStart;
    }
    return text.mid(start, end - start);
}

} // namespace

QList<FileOnDisk> filesOf(const QString &folder)
{
    QList<FileOnDisk> files;
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return files;
    const auto add = [&](const QString &subfolder, const QString &pattern, bool book) {
        const QDir dir(root + subfolder);
        for (const QFileInfo &info : dir.entryInfoList({pattern}, QDir::Files, QDir::Name)) {
            if (!info.canonicalFilePath().startsWith(root + QLatin1Char('/')))
                continue;
            files.append({QDir(root).relativeFilePath(info.absoluteFilePath()), info.absoluteFilePath(), info.size(),
                          info.lastModified().toMSecsSinceEpoch(), info.metadataChangeTime().toMSecsSinceEpoch(),
                          book});
        }
    };
    add(QString(), QStringLiteral("*.dat"), false);
    add(QStringLiteral("/ebooks"), QStringLiteral("*.pdf"), true);
    return files;
}

QString cleaned(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (QChar &c : text) {
        if (c.unicode() < 0x20 && c != QLatin1Char('\n'))
            c = QLatin1Char(' ');
        else if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = QLatin1Char('\n');
        else if (c.unicode() == 0xFFFE) // the PDF library's mark for a hyphen it took for a line break
            c = QLatin1Char('-');
    }
    return text;
}

Extracted readBook(const QFileInfo &file, int maxPages)
{
    Extracted book;
    QPdfDocument document;
    if (document.load(file.absoluteFilePath()) != QPdfDocument::Error::None
        || document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1)
        return book;
    book.readable = true;
    book.title = document.metaData(QPdfDocument::MetaDataField::Title).toString().simplified();
    if (book.title.isEmpty())
        book.title = file.completeBaseName();
    const int pages = std::min(document.pageCount(), maxPages);
    book.pages.reserve(pages);
    for (int page = 0; page < pages; ++page)
        book.pages.append(cleaned(visibleText(document, page)));
    return book;
}

Extracted readPageFile(const QFileInfo &file)
{
    Extracted page;
    QFile source(file.absoluteFilePath());
    if (!source.open(QIODevice::ReadOnly))
        return page;
    QTextDocument document;
    document.setMetaInformation(QTextDocument::DocumentUrl, QUrl::fromLocalFile(file.absoluteFilePath()).toString());
    document.setHtml(QString::fromUtf8(source.read(maxPageFileSize)));
    page.readable = true;
    page.title = document.metaInformation(QTextDocument::DocumentTitle).simplified();
    if (page.title.isEmpty())
        page.title = file.fileName();
    page.pages.append(cleaned(document.toPlainText()));
    return page;
}

} // namespace PackageFiles
