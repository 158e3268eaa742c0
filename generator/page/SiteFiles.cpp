#include "page/SiteFiles.h"

#include "page/Logging.h"
#include "page/SalesPage.h"

#include "ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

namespace pagewright {

namespace {

const QString kContents = QStringLiteral("contents.html");
// The largest site file the program copies: its pictures are tens of kB.
constexpr qint64 kMaxSiteFile = 16 << 20;

// The site's files relative to its folder, sorted: the build writes the list
// from the files it puts into sales-site/ of the program folder, so that the
// folder need not be walked each run.
const QStringList &siteFileNames()
{
    static const QStringList names = {
#include "SiteFileNames.inc"
    };
    return names;
}

// A file of the site in the program folder (one copy serves the program and
// its windows); empty with `reason` set when it cannot be read.
QByteArray siteFile(const QString &name, QString *reason = nullptr)
{
    QFile file(corvane::programFile(QStringLiteral("sales-site/") + name));
    QByteArray bytes;
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxSiteFile
        || (bytes = file.read(kMaxSiteFile)).size() != file.size() || bytes.isEmpty()) {
        if (reason)
            *reason = QStringLiteral("Its source, the file %1 of the program's sales site, could not be read (%2). "
                                     "Installing pagewright again puts it back.")
                          .arg(QDir::toNativeSeparators(file.fileName()),
                               file.exists() ? file.errorString() : QStringLiteral("it is missing"));
        return {};
    }
    return bytes;
}

// Writes a new file; never opens one that is there. A failed write removes
// what it began.
QString writeNewFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.close();
        file.remove();
        return reason;
    }
    file.close();
    return {};
}

} // namespace

QString defaultFolder()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    return QDir::cleanPath(documents + QLatin1String("/Sales Page"));
}

QByteArray contentsPage(const QString &pageFile, QString *reason)
{
    const QByteArray back = "href=\"" + escapeHtml(QString::fromLatin1(QUrl::toPercentEncoding(pageFile))).toUtf8() + '"';
    return siteFile(kContents, reason).replace("href=\"index.html\"", back);
}

SiteCopy copySiteFiles(const QString &folder, const QString &pageFile)
{
    SiteCopy result;
    // A folder that is not there gets nothing: writing the page then fails
    // and says so.
    if (!QFileInfo(folder).isDir())
        return result;
    const QDir dir(folder);
    for (const QString &name : siteFileNames()) {
        const QString path = dir.filePath(name);
        const QFileInfo info(path);
        if (info.exists() || info.isSymLink())
            continue;
        const QString parent = info.path();
        QString reason;
        if (!QFileInfo(parent).isDir() && !QDir().mkpath(parent))
            reason = QStringLiteral("The folder %1 could not be made.").arg(QDir::toNativeSeparators(parent));
        else if (const QByteArray bytes = name == kContents ? contentsPage(pageFile, &reason) : siteFile(name, &reason);
                 reason.isEmpty())
            reason = writeNewFile(path, bytes);
        if (!reason.isEmpty()) {
            // Another program may have put it there meanwhile: then it stays.
            if (QFileInfo::exists(path))
                continue;
            qCDebug(lcWrite) << "site file not copied" << path << reason;
            result.failedFile = path;
            result.reason = reason;
            return result;
        }
        result.copied << name;
    }
    if (!result.copied.isEmpty())
        qCDebug(lcWrite) << "copied" << result.copied.size() << "site files into" << folder;
    return result;
}

QString siteFileTaken(const QString &pageFile)
{
    for (const QString &name : siteFileNames()) {
        if (name.compare(pageFile, Qt::CaseInsensitive) == 0)
            return name;
    }
    return {};
}

QString describeCopied(const QStringList &copied)
{
    QStringList parts;
    if (copied.contains(QStringLiteral("contents.html")))
        parts << QStringLiteral("contents.html");
    const qsizetype pictures = std::count_if(copied.begin(), copied.end(),
                                             [](const QString &n) { return n.startsWith(QLatin1String("images/")); });
    if (pictures == 1)
        parts << QStringLiteral("1 picture in images/");
    else if (pictures > 1)
        parts << QStringLiteral("%1 pictures in images/").arg(pictures);
    return parts.join(QLatin1String(" and "));
}

} // namespace pagewright
