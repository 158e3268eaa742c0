/*
 * Serves the package's files to the web engine under a scheme of its own. The scheme is registered
 * before the application starts, then a handler is installed on a profile with the package folder
 * as root. Each request is turned into a file path, checked against that root and answered with
 * the file and its type, or failed as not found. urlForFile goes the other way, from a path to an
 * address.
 */
#include "PackageScheme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

Q_LOGGING_CATEGORY(lcScheme, "packview.scheme", QtWarningMsg)

namespace PackageScheme {

void registerScheme()
{
    QWebEngineUrlScheme scheme(name);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme
                    | QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void install(QWebEngineProfile *profile, const QString &root)
{
    // A profile keeps its first handler, so a later call with another root has no effect. The
    // profile owns the handler as its parent.
    if (profile->urlSchemeHandler(name))
        return;
    profile->installUrlSchemeHandler(name, new PackageSchemeHandler(root, profile));
}

namespace {

// Empty when the folder does not exist, which isInside then refuses.
QString canonicalRoot(const QString &root)
{
    const QString canonical = QFileInfo(root).canonicalFilePath();
    return canonical.isEmpty() ? QString() : canonical;
}

bool isInside(const QString &canonicalRootPath, const QString &canonicalPath)
{
    if (canonicalRootPath.isEmpty() || canonicalPath.isEmpty())
        return false;
    // The closing slash keeps a neighbour with a longer name out: /opt/pack2/a does not start with
    // /opt/pack/. A root of "/" already has it.
    const QString prefix = canonicalRootPath.endsWith(QLatin1Char('/')) ? canonicalRootPath
                                                                        : canonicalRootPath + QLatin1Char('/');
    return canonicalPath.startsWith(prefix);
}

} // namespace

// Compares cleaned paths as text, so links are not resolved and the file need not exist. With root
// /opt/pack, /opt/pack/d11314.dat becomes pack:/d11314.dat; the root itself or a path outside it
// gives an empty URL.
QUrl urlForFile(const QString &root, const QString &path)
{
    const QString rootPath = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    const QString filePath = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!filePath.startsWith(rootPath + QLatin1Char('/')))
        return {};
    QUrl url;
    url.setScheme(QString::fromLatin1(name));
    url.setPath(filePath.mid(rootPath.size()));
    return url;
}

QString fileForUrl(const QString &root, const QUrl &url)
{
    if (url.scheme() != QLatin1String(name) || !url.host().isEmpty())
        return {};
    const QString relative = QDir::cleanPath(url.path(QUrl::FullyDecoded));
    if (relative.isEmpty() || relative.contains(QChar(0)))
        return {};
    const QString rootPath = canonicalRoot(root);
    const QFileInfo info(rootPath + QLatin1Char('/') + relative);
    if (!info.isFile())
        return {};
    // The canonical path has links and ".." resolved, so a link inside the folder that leads out
    // of it is refused.
    const QString canonical = info.canonicalFilePath();
    return isInside(rootPath, canonical) ? canonical : QString();
}

QByteArray mimeTypeFor(const QString &file)
{
    // The package's .dat pages are HTML, which their extension would not tell the engine. Other
    // files are typed by extension, without reading them.
    if (file.endsWith(QLatin1String(".dat"), Qt::CaseInsensitive))
        return QByteArrayLiteral("text/html");
    static const QMimeDatabase database;
    return database.mimeTypeForFile(file, QMimeDatabase::MatchExtension).name().toLatin1();
}

} // namespace PackageScheme

PackageSchemeHandler::PackageSchemeHandler(const QString &root, QObject *parent)
    : QWebEngineUrlSchemeHandler(parent)
    , m_root(root)
{
}

void PackageSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QString file = PackageScheme::fileForUrl(m_root, job->requestUrl());
    // The job is the file's parent, so the device stays alive while the engine reads the reply and
    // goes with the job.
    auto *device = new QFile(file, job);
    if (file.isEmpty() || !device->open(QIODevice::ReadOnly)) {
        qCDebug(lcScheme) << "not found:" << job->requestUrl();
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    job->reply(PackageScheme::mimeTypeFor(file), device);
}
