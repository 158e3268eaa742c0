#include "page/PageGenerator.h"

#include "ResaleTerms.h"
#include "page/SiteFiles.h"

#include <QDir>
#include <QFileInfo>

namespace pagewright {

PageGenerator::PageGenerator(Reporter report, Confirmer confirm, Durability durability, Replacer replace)
    : m_report(std::move(report)), m_confirm(std::move(confirm)), m_durability(durability), m_replace(std::move(replace))
{
}

bool PageGenerator::generate(const PageRequest &request)
{
    const QString error = QStringLiteral("Error!");
    const bool single = request.kind == OrderKind::SingleUrl;
    const QString order = single ? withoutLineBreaks(request.order) : request.order;
    const QString email = withoutLineBreaks(request.email);
    const QString pageName = withoutLineBreaks(request.pageName);
    if (order.isEmpty() || email.isEmpty() || pageName.isEmpty()) {
        m_report({Message::Error, error, QStringLiteral("Please complete all fields!")});
        return false;
    }
    // An empty folder would put the page at the top of the file system.
    if (request.folder.isEmpty()) {
        m_report({Message::Error, error, QStringLiteral("Please choose the folder to save the page in.")});
        return false;
    }
    if (const QString problem = pageNameProblem(pageName); !problem.isEmpty()) {
        m_report({Message::Error, error, problem});
        return false;
    }
    const QString pageFile = pageName + QLatin1String(".html");
    // The page would replace the site's own file, or leave it out and link to itself.
    if (const QString taken = siteFileTaken(pageFile); !taken.isEmpty()) {
        m_report({Message::Error, error,
                  QStringLiteral("The page name \"%1\" cannot be used: the sales site's %2 has that name, and the "
                                 "page links to it. Choose another page name.")
                      .arg(shownName(pageName), taken)});
        return false;
    }
    int cents = corvane::resale::listPriceCents;
    if (!request.price.trimmed().isEmpty()) {
        if (const QString problem = priceProblem(request.price, cents); !problem.isEmpty()) {
            m_report({Message::Error, error, problem});
            return false;
        }
    }
    if (single) {
        if (const QString problem = orderLinkProblem(request.order); !problem.isEmpty() && !m_confirm(problem))
            return false;
    }
    // The address as given: a line break in it is one of the faults looked for.
    if (const QString problem = emailProblem(request.email); !problem.isEmpty() && !m_confirm(problem))
        return false;

    const QString folder = QDir::cleanPath(QDir::fromNativeSeparators(request.folder));
    const QString path = pagePath(request.folder, pageName);
    // The default folder is made on first use; a folder the user chose must
    // exist. (Which folder is the default is read from the user's settings,
    // so only when a folder is missing.)
    if (!m_siteReady.contains(folder) && !QFileInfo(folder).isDir() && folder == defaultFolder())
        QDir().mkpath(folder);

    // A link of the page's name is refused below, not asked about.
    if (m_replace && QFileInfo::exists(path) && !QFileInfo(path).isSymLink() && !m_replace(path))
        return false;

    const QString reason = writePage(path, assemblePage(request.kind, order, email, priceText(cents)), m_durability);
    if (!reason.isEmpty()) {
        m_report({Message::Error, error,
                  QStringLiteral("The sales page could not be written to the file\n%1\n\n%2")
                      .arg(shownName(QDir::toNativeSeparators(path), 4096), reason)});
        return false;
    }
    const QString written = shownName(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()), 4096);

    // The page works only with the site's pictures and product list beside it.
    SiteCopy site;
    if (!m_siteReady.contains(folder)) {
        site = copySiteFiles(folder, pageFile);
        if (!site.failedFile.isEmpty()) {
            m_report({Message::Error, error,
                      QStringLiteral("The sales page was written to the file\n%1\nbut the pictures and product list it "
                                     "needs could not be put beside it. The file\n%2\ncould not be written.\n\n%3")
                          .arg(written, shownName(QDir::toNativeSeparators(site.failedFile), 4096), site.reason)});
            return false;
        }
        m_siteReady.insert(folder);
    }

    QString done = QStringLiteral("Sales Page Created Successfully!\n\nThe page is the file\n%1").arg(written);
    if (const QString copied = describeCopied(site.copied); !copied.isEmpty())
        done += QStringLiteral("\n\nCopied beside it from the sales site, where they were missing: %1.").arg(copied);
    m_report({Message::Information, QStringLiteral("Done!"), done, QFileInfo(path).absoluteFilePath()});
    return true;
}

} // namespace pagewright
