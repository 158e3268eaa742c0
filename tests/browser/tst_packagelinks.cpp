// Every local link and picture of the package's pages resolves to a file in
// the program folder (the build's, or an installed one named by
// CORVANE_PACKAGE_FOLDER).
#include "PackageScheme.h"
#include "ProgramFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

// Two independent checks work on one folder, read from disk without a web engine. The first
// collects the references of the top-level pages and style sheets by pattern, resolves each as the
// browser would and asks PackageScheme for its file. The second goes the other way, from the files
// in ebooks back to the page that must link to them.
class tst_PackageLinks : public QObject
{
    Q_OBJECT

    static QString folder()
    {
        // Unset and empty are the same here: both fall back to the program folder.
        const QString named = qEnvironmentVariable("CORVANE_PACKAGE_FOLDER");
        return named.isEmpty() ? corvane::programFolder() : named;
    }

private slots:
    void everyLocalLinkResolves()
    {
        const QString root = folder();
        QStringList pages = QDir(root).entryList({QStringLiteral("*.dat"), QStringLiteral("*.css")}, QDir::Files);
        // A wrong or incomplete folder fails here by the missing file's name, before the scan.
        for (const char *page : {"d11314.dat", "d73251.dat", "d69923.dat", "d17955.dat", "package.css"})
            QVERIFY2(pages.contains(QString::fromLatin1(page)), page);

        // href="...", src="..." and url(...) in pages and style sheets.
        static const QRegularExpression reference(
            QStringLiteral("(?:href|src)\\s*=\\s*\"([^\"]*)\"|url\\(\\s*['\"]?([^'\")]*)['\"]?\\s*\\)"),
            QRegularExpression::CaseInsensitiveOption);
        QStringList dead;
        int local = 0;
        for (const QString &page : pages) {
            QFile file(QDir(root).filePath(page));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            // The page's own address is the base: in d73251.dat, "ebooks/a.pdf" becomes
            // pack:/ebooks/a.pdf.
            const QUrl base(QStringLiteral("pack:/") + page);
            for (auto match = reference.globalMatch(text); match.hasNext();) {
                const auto found = match.next();
                // Group 1 is null when the url(...) branch matched; the target is then in group 2.
                const QString target = found.captured(1).isNull() ? found.captured(2) : found.captured(1);
                const QUrl url = base.resolved(QUrl(target));
                if (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")
                    || url.scheme() == QLatin1String("mailto"))
                    continue;
                ++local;
                // Schemes not skipped above, such as ftp, count as dead too. Dead links are
                // gathered so that one run reports them all.
                if (url.scheme() != QLatin1String("pack") || PackageScheme::fileForUrl(root, url).isEmpty())
                    dead << page + QStringLiteral(": ") + target;
            }
        }
        QVERIFY2(dead.isEmpty(), qPrintable(dead.join(QLatin1Char('\n'))));
        QVERIFY(local > 20); // the walk found the pages' links and pictures
    }

    // The eBook page links to every eBook the build makes, and each is a PDF.
    void everyEbookIsAPdf()
    {
        const QString root = folder();
        const QStringList books = QDir(root + QStringLiteral("/ebooks")).entryList(QDir::Files);
        // Without a minimum, an empty folder would pass, as the loop would check nothing.
        QVERIFY(books.size() >= 3);
        QFile page(QDir(root).filePath(QStringLiteral("d73251.dat")));
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QByteArray text = page.readAll();
        for (const QString &book : books) {
            QVERIFY2(book.endsWith(QStringLiteral(".pdf")), qPrintable(book));
            // The name is compared as raw bytes, closing quote included: a space written as %20 in
            // the page would not match.
            QVERIFY2(text.contains("href=\"ebooks/" + book.toUtf8() + '"'), qPrintable(book));
            QFile pdf(root + QStringLiteral("/ebooks/") + book);
            QVERIFY(pdf.open(QIODevice::ReadOnly));
            const QByteArray content = pdf.readAll();
            QVERIFY2(content.startsWith("%PDF-") && content.size() > 10000, qPrintable(book));
        }
    }
};

QTEST_GUILESS_MAIN(tst_PackageLinks)
#include "tst_packagelinks.moc"
