// pack: addresses from pages and users, resolved against the program folder.
// Invariants: the resolver ends; whatever it returns is a regular file whose
// canonical path lies inside the root (never the file beside it, never
// through a link leading out); every file inside the root is found by the
// address made for it.
#include "PackageScheme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdint>
#include <cstdlib>
#include <cstdio>

namespace {

struct Tree {
    QTemporaryDir dir;
    QString root;    // the program folder
    QString outside; // a secret beside it
};

void writeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        std::abort();
    file.write("x");
}

// root/{d11314.dat, images/a.png, sub dir/b c.dat, out -> ../secret.txt,
// dirlink -> ../, inlink -> d11314.dat}, ../secret.txt
Tree &tree()
{
    static Tree t = [] {
        Tree made;
        const QString base = made.dir.path();
        made.root = base + QStringLiteral("/program");
        made.outside = base + QStringLiteral("/secret.txt");
        QDir().mkpath(made.root + QStringLiteral("/images"));
        QDir().mkpath(made.root + QStringLiteral("/sub dir"));
        writeFile(made.root + QStringLiteral("/d11314.dat"));
        writeFile(made.root + QStringLiteral("/images/a.png"));
        writeFile(made.root + QStringLiteral("/sub dir/b c.dat"));
        writeFile(made.outside);
        QFile::link(made.outside, made.root + QStringLiteral("/out"));
        QFile::link(base, made.root + QStringLiteral("/dirlink"));
        QFile::link(made.root + QStringLiteral("/d11314.dat"), made.root + QStringLiteral("/inlink"));
        return made;
    }();
    return t;
}

void check(bool ok, const char *what, const QUrl &url, const QString &file)
{
    if (ok)
        return;
    std::fprintf(stderr, "invariant broken: %s\n  url: %s\n  file: %s\n", what,
                 url.toString().toUtf8().constData(), file.toUtf8().constData());
    std::abort();
}

void resolve(const QString &root, const QUrl &url)
{
    const QString file = PackageScheme::fileForUrl(root, url);
    if (file.isEmpty())
        return;
    const QFileInfo info(file);
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    check(info.isFile(), "result is not a regular file", url, file);
    check(info.canonicalFilePath() == file, "result is not canonical", url, file);
    const QString prefix = canonicalRoot.endsWith(QLatin1Char('/')) ? canonicalRoot : canonicalRoot + QLatin1Char('/');
    check(file.startsWith(prefix), "result lies outside the root", url, file);
    check(file != QFileInfo(tree().outside).canonicalFilePath() || canonicalRoot == QStringLiteral("/"),
          "the secret beside the root was served", url, file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Tree &t = tree();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    // As an address typed or linked, and as a raw path on a pack: address.
    resolve(t.root, QUrl(text));
    resolve(t.root, QUrl(QStringLiteral("pack:") + text));
    QUrl pathOnly;
    pathOnly.setScheme(QStringLiteral("pack"));
    pathOnly.setPath(text, QUrl::TolerantMode);
    resolve(t.root, pathOnly);

    // A root given with a trailing separator or as the file-system root
    // resolves the same way.
    resolve(t.root + QLatin1Char('/'), pathOnly);
    resolve(QStringLiteral("/"), pathOnly);

    // Every file inside the root is reachable through its own address.
    static const QStringList inside{QStringLiteral("d11314.dat"), QStringLiteral("images/a.png"),
                                    QStringLiteral("sub dir/b c.dat")};
    const QString &name = inside.at(qsizetype(size % inside.size()));
    const QUrl own = PackageScheme::urlForFile(t.root, t.root + QLatin1Char('/') + name);
    check(PackageScheme::fileForUrl(t.root, own) == QFileInfo(t.root + QLatin1Char('/') + name).canonicalFilePath(),
          "a file inside the root is not found through its own address", own, name);
    return 0;
}
