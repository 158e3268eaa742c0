#include "PackageFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPdfDocument>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>

namespace PackageFiles {

namespace {

constexpr qint64 maxPageFileSize = 4 << 20;

// The text a page shows: text drawn outside the page's visible area (its
// crop box) is no part of it. Most pages have none, which one look at the
// whole text's bounds tells; otherwise each line is kept when its middle
// is on the page.
QString visibleText(QPdfDocument &document, int page)
{
    const QString text = document.getAllText(page).text();
    if (text.isEmpty())
        return text;
    const QRectF visible(QPointF(0, 0), document.pagePointSize(page));
    const QRectF tolerance = visible.adjusted(-1, -1, 1, 1);
    if (tolerance.contains(document.getSelectionAtIndex(page, 0, int(text.size())).boundingRectangle()))
        return text;
    QString shown;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        end = end < 0 ? text.size() : end + 1;
        const QRectF line = document.getSelectionAtIndex(page, int(start), int(end - start)).boundingRectangle();
        if (line.isEmpty() || visible.contains(line.center()))
            shown += QStringView(text).mid(start, end - start);
        start = end;
    }
    return shown;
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
