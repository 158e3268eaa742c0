#include "page/SiteFiles.h"

#include "page/Logging.h"
#include "page/SalesPage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

namespace pagewright {

namespace {

const QString kResourceRoot = QStringLiteral(":/site/");
const QString kContents = QStringLiteral("contents.html");

// The site's files relative to its folder, sorted: the build writes the list
// from the files it puts into the resources, so that it need not be read
// from them each run.
const QStringList &siteFileNames()
{
    static const QStringList names = {
#include "SiteFileNames.inc"
    };
    return names;
}

QByteArray resource(const QString &name)
{
    QFile file(kResourceRoot + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("pagewright: site file %s missing from the resources", qPrintable(name));
    return file.readAll();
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

QByteArray contentsPage(const QString &pageFile)
{
    const QByteArray back = "href=\"" + escapeHtml(QString::fromLatin1(QUrl::toPercentEncoding(pageFile))).toUtf8() + '"';
    return resource(kContents).replace("href=\"index.html\"", back);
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
        else
            reason = writeNewFile(path, name == kContents ? contentsPage(pageFile) : resource(name));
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
