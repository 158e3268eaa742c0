#include "PackageScheme.h"

#include "Version.h"

#include <QBuffer>
#include <QHash>
#include <QPointer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

Q_LOGGING_CATEGORY(lcScheme, "packview.scheme", QtWarningMsg)

namespace PackageScheme {

void registerScheme()
{
    QWebEngineUrlScheme scheme(name);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    // Not a local scheme: local schemes may read file: addresses, and the
    // package's pages load only the package's own files, through the handler.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void install(QWebEngineProfile *profile, const QString &root)
{
    if (profile->urlSchemeHandler(name))
        return;
    profile->installUrlSchemeHandler(name, new PackageSchemeHandler(root, profile));
    profile->setUrlRequestInterceptor(new PackageRequestGuard(profile));
}

namespace {

QString canonicalRoot(const QString &root)
{
    // canonicalFilePath resolves links and gives an empty string for a folder that does not exist;
    // isInside then refuses everything.
    const QString canonical = QFileInfo(root).canonicalFilePath();
    return canonical.isEmpty() ? QString() : canonical;
}

bool isInside(const QString &canonicalRootPath, const QString &canonicalPath)
{
    if (canonicalRootPath.isEmpty() || canonicalPath.isEmpty())
        return false;
    // The closing slash keeps siblings out: with root "/opt/app", "/opt/app2/x" does not match
    // "/opt/app/". The root itself does not count as inside either.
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
    // Equal sizes mean the path is a root folder such as "/" itself, which leaves no file name for
    // the address.
    if (!filePath.startsWith(prefix) || filePath.size() == prefix.size())
        return {};
    QUrl url;
    url.setScheme(QString::fromLatin1(name));
    // With root "/opt/app", "/opt/app/a/../d.dat" becomes "pack:/d.dat". setPath takes decoded
    // text, so a "%" in a file name is encoded rather than read as an escape.
    url.setPath(QLatin1Char('/') + filePath.mid(prefix.size()));
    return url;
}

QString fileForUrl(const QString &root, const QUrl &url)
{
    if (url.scheme() != QLatin1String(name) || !url.host().isEmpty())
        return {};
    // Decoding comes before cleaning, so an escaped ".." is treated like a plain one.
    const QString relative = QDir::cleanPath(url.path(QUrl::FullyDecoded));
    if (relative.isEmpty() || relative.contains(QChar(0)))
        return {};
    const QString rootPath = canonicalRoot(root);
    const QFileInfo info(rootPath + QLatin1Char('/') + relative);
    if (!info.isFile())
        return {};
    const QString canonical = info.canonicalFilePath();
    // The check uses the resolved path, because a link below the root may lead out of it. It also
    // covers a missing root: rootPath is then empty and the joined path would start at the top of
    // the file system.
    return isInside(rootPath, canonical) ? canonical : QString();
}

QByteArray notFoundPage(const QString &root, const QUrl &url, const QString &readError)
{
    QString requested = url.path(QUrl::FullyDecoded);
    if (requested.startsWith(QLatin1Char('/')))
        requested.remove(0, 1);
    // "pack:/" leaves nothing after its slash, so the whole address is shown instead.
    if (requested.isEmpty())
        requested = url.toDisplayString();
    // A folder inside the package exists but is no page.
    const QString rootPath = canonicalRoot(root);
    const QString relative = QDir::cleanPath(url.path(QUrl::FullyDecoded));
    const QFileInfo asked(rootPath + QLatin1Char('/') + relative);
    // The root needs its own comparison, since isInside is false for it; "pack:/" is therefore
    // reported as a folder.
    const bool folder = url.scheme() == QLatin1String(name) && url.host().isEmpty() && !relative.contains(QChar(0))
                        && asked.isDir()
                        && (asked.canonicalFilePath() == rootPath || isInside(rootPath, asked.canonicalFilePath()));
    // The name is isolated, so right-to-left characters in it cannot turn
    // the rest of the sentence around. Links are whole pack: addresses: this
    // page is served at whatever address was asked for, "pack://x" included,
    // from which no relative address resolves.
    const QString shown = QStringLiteral("<code><bdi>%1</bdi></code>").arg(requested.toHtmlEscaped());
    // A read error takes precedence over the other two sentences; requestStarted passes one only
    // when fileForUrl found a file.
    const QString sentence =
        !readError.isEmpty()
            ? QStringLiteral("<p>The page %1 is in the package's folder but cannot be read: %2. "
                             "Copying the package again, or giving your user the right to read it, mends this.</p>")
                  .arg(shown, readError.toHtmlEscaped())
        : folder ? QStringLiteral("<p>The address %1 names a folder of the package, and a folder is not a page. "
                                "Choose one of the pages above.</p>")
                     .arg(shown)
               : QStringLiteral("<p>The page %1 is not in the package's folder. It may have been moved or deleted; "
                                "copying the package again restores it.</p>")
                     .arg(shown);
    QString nav;
    for (const PackagePages::Page &page : PackagePages::pages)
        nav += QStringLiteral("  <a href=\"pack:/%1\">%2</a>\n").arg(page.file, page.name.toHtmlEscaped());
    // All four values go into one arg call, which substitutes in a single pass. A "%3" in the
    // requested name thus stays as text; chained calls would replace it.
    const QString html = QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Page not found</title>\n"
        "<link rel=\"stylesheet\" href=\"pack:/package.css\">\n"
        "<style>code{background:#f2f2f2;padding:1px 4px}</style>\n"
        "</head>\n<body>\n<div class=\"page\">\n"
        "<img class=\"header\" src=\"pack:/images/header.png\" width=\"540\" height=\"72\" alt=\"Corvane eBook Package\">\n"
        "<div class=\"nav\">\n%1</div>\n"
        "<h1>Page not found</h1>\n%2\n"
        "<p><a href=\"pack:/%3\">Go to the Main Page</a></p>\n"
        "<div class=\"footer\">Corvane eBook Package v%4 &middot; Page not found</div>\n"
        "</div>\n</body></html>\n")
        .arg(nav, sentence, PackagePages::mainPageFile, QStringLiteral(PACKVIEW_VERSION));
    return html.toUtf8();
}

namespace {

// The QPointer turns null when the owner is destroyed. The entry stays in the table, but answered
// then passes over it.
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
    // The lookup uses the path without the query, so "pack:/search?q=a" finds the answer set for
    // "/search". Keys need their leading slash.
    const auto found = answers().constFind(url.path());
    if (!url.host().isEmpty() || found == answers().cend() || !found->owner)
        return false;
    // From here the job is the answer's to reply to or fail; returning true keeps requestStarted
    // from touching it again.
    found->answer(job);
    return true;
}

} // namespace

void setAnswer(const QString &path, QObject *owner, Answer answer)
{
    // A path has one answer: setting it again replaces the earlier answer and its owner.
    answers().insert(path, {owner, std::move(answer)});
}

bool allows(const QUrl &url, const QUrl &initiator, Purpose purpose)
{
    if (url.scheme() != QLatin1String(name))
        return true;
    // The engine names the origin of a page of the package "pack:" (the
    // scheme has no hosts); packview's own loads have no initiator.
    const bool ours = initiator.isEmpty() || initiator.scheme() == QLatin1String(name);
    if (!ours)
        return false;
    const bool acting = url.host().isEmpty() && answers().contains(url.path());
    return !acting || purpose == Purpose::MainFrame;
}

QByteArray mimeTypeFor(const QString &file)
{
    if (file.endsWith(QLatin1String(".dat"), Qt::CaseInsensitive))
        return QByteArrayLiteral("text/html");
    static const QMimeDatabase database;
    // MatchExtension goes by the name alone and does not read the file's content. A name the
    // database does not know gives its default type, application/octet-stream.
    return database.mimeTypeForFile(file, QMimeDatabase::MatchExtension).name().toLatin1();
}

} // namespace PackageScheme

PackageSchemeHandler::PackageSchemeHandler(const QString &root, QObject *parent)
    : QWebEngineUrlSchemeHandler(parent)
    , m_root(root)
{
}

void PackageRequestGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    const auto purpose = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame
                             ? PackageScheme::Purpose::MainFrame
                             : PackageScheme::Purpose::Other;
    if (!PackageScheme::allows(info.requestUrl(), info.initiator(), purpose)) {
        qCDebug(lcScheme) << "refused:" << info.requestUrl() << "from" << info.initiator() << info.resourceType();
        info.block(true);
    }
}

void PackageSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    qCDebug(lcScheme) << "request:" << job->requestUrl() << "from" << job->initiator();
    // An outside page reaches nothing of the package, whatever asked for it.
    if (!PackageScheme::allows(job->requestUrl(), job->initiator(), PackageScheme::Purpose::MainFrame)) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    if (PackageScheme::answered(job))
        return;
    // "pack://x/y": the package has no hosts. Its pages, pictures and links
    // work only from "pack:/x/y", so that is where it goes.
    if (const QUrl asked = job->requestUrl(); !asked.host().isEmpty()) {
        QUrl path;
        path.setScheme(asked.scheme());
        path.setPath(QLatin1Char('/') + asked.host(QUrl::FullyDecoded) + asked.path(QUrl::FullyDecoded));
        job->redirect(path);
        return;
    }
    const QString file = PackageScheme::fileForUrl(m_root, job->requestUrl());
    auto *device = new QFile(file, job);
    if (file.isEmpty() || !device->open(QIODevice::ReadOnly)) {
        // Our own page, naming what was asked for, instead of the engine's; a
        // file that is there but cannot be read is told so, with the reason.
        qCDebug(lcScheme) << "not found:" << job->requestUrl();
        auto *page = new QBuffer(job);
        page->setData(PackageScheme::notFoundPage(m_root, job->requestUrl(),
                                                  file.isEmpty() ? QString() : device->errorString()));
        page->open(QIODevice::ReadOnly);
        job->reply(QByteArrayLiteral("text/html"), page);
        return;
    }
    job->reply(PackageScheme::mimeTypeFor(file), device);
}
