#include "PackageFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTextDocument>
#include <QUrl>

#include <QProcess>

#include <algorithm>
#include <limits>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

namespace PackageFiles {

namespace {

constexpr qint64 maxPageFileSize = 4 << 20;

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
    }
    return text;
}

namespace {

// The title as pdftotext writes it: escaped for HTML.
QString unescaped(QString text)
{
    static const std::pair<const char *, const char *> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&#39;", "'"}, {"&amp;", "&"}};
    for (const auto &[entity, character] : entities)
        text.replace(QLatin1String(entity), QLatin1String(character));
    return text;
}

} // namespace

Extracted bookFromText(const QByteArray &output, const QString &fallbackTitle, int maxPages)
{
    Extracted book;
    // <head> holds the title, escaped; <pre> the pages as they are, each
    // ended by a form feed.
    const qsizetype head = output.indexOf("</head>");
    const qsizetype pre = output.indexOf("<pre>\n", head < 0 ? 0 : head);
    const qsizetype end = output.lastIndexOf("</pre>");
    if (head < 0 || pre < 0 || end < pre)
        return book;
    book.readable = true;
    const QByteArray header = output.left(head);
    const qsizetype titleStart = header.indexOf("<title>");
    const qsizetype titleEnd = header.indexOf("</title>");
    if (titleStart >= 0 && titleEnd > titleStart)
        book.title = unescaped(QString::fromUtf8(header.mid(titleStart + 7, titleEnd - titleStart - 7))).simplified();
    if (book.title.isEmpty())
        book.title = fallbackTitle;
    const QByteArray body = output.mid(pre + 6, end - pre - 6);
    QList<QByteArray> pages = body.split('\f');
    pages.removeLast(); // what follows the last page's form feed
    if (pages.size() > maxPages) {
        book.cut = true;
        pages.resize(maxPages);
    }
    if (pages.isEmpty())
        book.readable = false; // no page at all: not a book
    book.pages.reserve(pages.size());
    for (const QByteArray &page : std::as_const(pages))
        book.pages.append(cleaned(QString::fromUtf8(page)));
    return book;
}

// pdftotext reads only what a page shows (its crop box) and joins a word
// split by a hyphen at a line's end; packview's own process parses no PDF,
// and what reads one is ended with the worker that started it.
Extracted readBook(const QFileInfo &file, int maxPages)
{
    QProcess reader;
    reader.setStandardInputFile(QProcess::nullDevice());
#ifdef Q_OS_LINUX
    reader.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
#endif
    // One page more than kept tells a book that is cut.
    const int last = maxPages < std::numeric_limits<int>::max() ? maxPages + 1 : maxPages;
    reader.start(QString::fromLatin1(textProgram),
                 {QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-htmlmeta"), QStringLiteral("-l"),
                  QString::number(last), QStringLiteral("--"), file.absoluteFilePath(), QStringLiteral("-")});
    QByteArray output;
    if (reader.waitForStarted(-1)) {
        while (reader.state() != QProcess::NotRunning) {
            reader.waitForReadyRead(-1);
            output += reader.readAllStandardOutput();
        }
        output += reader.readAllStandardOutput();
    }
    if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0) {
        Extracted failed;
        // pdftotext's words are not translated.
        failed.locked = reader.readAllStandardError().contains("Incorrect password");
        return failed;
    }
    return bookFromText(output, file.completeBaseName(), maxPages);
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
