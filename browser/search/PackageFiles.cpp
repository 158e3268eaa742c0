#include "PackageFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTextDocument>
#include <QUrl>

#include <poppler-qt6.h>

#include <algorithm>
#include <memory>

namespace PackageFiles {

namespace {

constexpr qint64 maxPageFileSize = 4 << 20;

// Poppler's complaints about a damaged file go nowhere: the file is named
// unreadable, or read as far as it can be.
void quiet(const QString &, const QVariant &) {}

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

// The text a page shows is Poppler's text of its crop box, as pdftotext
// reads it: text drawn outside the page's visible area is no part of it.
Extracted readBook(const QFileInfo &file, int maxPages)
{
    Poppler::setDebugErrorFunction(&quiet, QVariant());
    Extracted book;
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(file.absoluteFilePath());
    if (!document || document->isLocked() || document->numPages() < 1)
        return book;
    book.readable = true;
    book.title = document->info(QStringLiteral("Title")).simplified();
    if (book.title.isEmpty())
        book.title = file.completeBaseName();
    const int pages = std::min(document->numPages(), maxPages);
    book.pages.reserve(pages);
    for (int number = 0; number < pages; ++number) {
        const std::unique_ptr<Poppler::Page> page = document->page(number);
        book.pages.append(page ? cleaned(page->text(QRectF(QPointF(0, 0), page->pageSizeF()))) : QString());
    }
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
