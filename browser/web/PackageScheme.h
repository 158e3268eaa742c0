#pragma once

#include "PackagePages.h"

#include <QString>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlSchemeHandler>

#include <functional>

class QWebEngineProfile;

// The package's own pages are served through the "pack" scheme, so a page
// file named "*.dat" renders as HTML and the address ends in the file name
// ("pack:/d11314.dat"). Only files inside one root folder (the program
// folder) are served; every other path gets a "Page not found" page.
namespace PackageScheme {

inline constexpr const char *name = PackagePages::scheme;

// Must run before the QApplication is created.
void registerScheme();

// Installs the handler for `root` on `profile` once; later calls keep the
// first handler.
void install(QWebEngineProfile *profile, const QString &root);

// The address of a file below `root`, or an invalid QUrl when `path` is not
// inside `root`.
QUrl urlForFile(const QString &root, const QString &path);

// The file that `url` names below `root`, or an empty string when it names
// nothing inside `root` (missing, a folder, or outside through ".." or a link).
QString fileForUrl(const QString &root, const QUrl &url);

// The page served in place of a file that is not in the package below
// `root`: the package's header, the name asked for (a folder is said to be
// no page) and a link to the Main Page. With `readError`, the file is there
// but cannot be read, and the page says so with that reason.
QByteArray notFoundPage(const QString &root, const QUrl &url, const QString &readError = {});

// The MIME type a served file is given: page files are HTML.
QByteArray mimeTypeFor(const QString &file);

// An address the program answers itself instead of a file ("pack:/search"):
// `answer` replies to the job, at once or later, or fails it so the page
// shown stays. The answer goes with `owner`.
using Answer = std::function<void(QWebEngineUrlRequestJob *job)>;
void setAnswer(const QString &path, QObject *owner, Answer answer);

// Whether a request for `url` may reach the package, told by who asks
// (`initiator`: the origin of the page or frame; empty for an address
// packview itself loads, typed or chosen) and for what. Outside pages are
// guests: they can neither load nor frame anything of pack:. The addresses
// that the program answers itself (reading a book, searching) act only for a
// main-frame navigation that packview or one of its own pages starts.
enum class Purpose { MainFrame, Other };
bool allows(const QUrl &url, const QUrl &initiator, Purpose purpose);

} // namespace PackageScheme

// Refuses, on a profile, every request for the package that `allows` refuses.
class PackageRequestGuard : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo &info) override;
};

class PackageSchemeHandler : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT
public:
    explicit PackageSchemeHandler(const QString &root, QObject *parent = nullptr);
    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    QString m_root;
};
