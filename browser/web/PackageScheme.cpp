#include "PackageScheme.h"


#include <QBuffer>
#include <QHash>
#include <QPointer>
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
    if (profile->urlSchemeHandler(name))
        return;
    profile->installUrlSchemeHandler(name, new PackageSchemeHandler(root, profile));
}

namespace {

QString canonicalRoot(const QString &root)
{
    const QString canonical = QFileInfo(root).canonicalFilePath();
    return canonical.isEmpty() ? QString() : canonical;
}

bool isInside(const QString &canonicalRootPath, const QString &canonicalPath)
{
    if (canonicalRootPath.isEmpty() || canonicalPath.isEmpty())
        return false;
    const QString prefix = canonicalRootPath.endsWith(QLatin1Char('/')) ? canonicalRootPath
                                                                        : canonicalRootPath + QLatin1Char('/');
    return canonicalPath.startsWith(prefix);
}

} // namespace

QUrl urlForFile(const QString &root, const QString &path)
{
    // A root folder ("/", "E:/") already ends in its separator.
    QString prefix = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    if (!prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    const QString filePath = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!filePath.startsWith(prefix) || filePath.size() == prefix.size())
        return {};
    QUrl url;
    url.setScheme(QString::fromLatin1(name));
    url.setPath(QLatin1Char('/') + filePath.mid(prefix.size()));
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
    const QString canonical = info.canonicalFilePath();
    return isInside(rootPath, canonical) ? canonical : QString();
}

QByteArray notFoundPage(const QUrl &url)
{
    QString requested = url.path(QUrl::FullyDecoded);
    if (requested.startsWith(QLatin1Char('/')))
        requested.remove(0, 1);
    if (requested.isEmpty())
        requested = url.toDisplayString();
    const QString html = QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Page not found</title>\n"
        "<style>body{font-family:Verdana,'DejaVu Sans',sans-serif;font-size:10pt;margin:24px;color:#222}"
        "h1{font-size:14pt;color:#1c4f8c}code{font-size:10pt;background:#f2f2f2;padding:1px 4px}</style>"
        "</head>\n<body>\n<h1>Page not found</h1>\n"
        "<p>The page <code>%1</code> is not in the package's folder. It may have been moved or deleted; "
        "copying the package again restores it.</p>\n"
        "<p><a href=\"%2:/%3\">Go to the Main Page</a></p>\n</body></html>\n")
        .arg(requested.toHtmlEscaped(), QString::fromLatin1(name), PackagePages::mainPageFile);
    return html.toUtf8();
}

namespace {

struct OwnedAnswer {
    QPointer<QObject> owner;
    Answer answer;
};

QHash<QString, OwnedAnswer> &answers()
{
    static QHash<QString, OwnedAnswer> byPath;
    return byPath;
}

// Whether the program answered `job` itself.
bool answered(QWebEngineUrlRequestJob *job)
{
    const QUrl url = job->requestUrl();
    const auto found = answers().constFind(url.path());
    if (!url.host().isEmpty() || found == answers().cend() || !found->owner)
        return false;
    found->answer(job);
    return true;
}

} // namespace

void setAnswer(const QString &path, QObject *owner, Answer answer)
{
    answers().insert(path, {owner, std::move(answer)});
}

QByteArray mimeTypeFor(const QString &file)
{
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
    if (PackageScheme::answered(job))
        return;
    const QString file = PackageScheme::fileForUrl(m_root, job->requestUrl());
    auto *device = new QFile(file, job);
    if (file.isEmpty() || !device->open(QIODevice::ReadOnly)) {
        // Our own page, naming what was asked for, instead of the engine's.
        qCDebug(lcScheme) << "not found:" << job->requestUrl();
        auto *page = new QBuffer(job);
        page->setData(PackageScheme::notFoundPage(job->requestUrl()));
        page->open(QIODevice::ReadOnly);
        job->reply(QByteArrayLiteral("text/html"), page);
        return;
    }
    job->reply(PackageScheme::mimeTypeFor(file), device);
}
