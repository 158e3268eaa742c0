#include "page/PageGenerator.h"

#include "ResaleTerms.h"
#include "page/DownloadPage.h"
#include "page/Folder.h"
#include "page/OrderCode.h"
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
    const QString typedName = withoutLineBreaks(request.pageName);
    if (order.isEmpty() || email.isEmpty() || typedName.isEmpty()) {
        m_report({Message::Error, error, QStringLiteral("Please complete all fields!")});
        return false;
    }
    // An empty folder would put the page at the top of the file system.
    if (request.folder.isEmpty() && request.folderFd < 0) {
        m_report({Message::Error, error, QStringLiteral("Please choose the folder to save the page in.")});
        return false;
    }
    // "offer.html" and " offer " both name offer.html.
    const QString pageName = normalisedPageName(typedName);
    if (pageName.isEmpty() && !typedName.trimmed().isEmpty()) {
        m_report({Message::Error, error,
                  QStringLiteral("The page name \"%1\" cannot be used as a file name.\n\nA page name must hold more "
                                 "than its ending.")
                      .arg(shownName(typedName))});
        return false;
    }
    if (const QString problem = pageNameProblem(pageName.isEmpty() ? typedName : pageName); !problem.isEmpty()) {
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
    if (request.guaranteeDays < 0 || request.guaranteeDays > 365) {
        m_report({Message::Error, error,
                  QStringLiteral("A money-back guarantee is given in days, from 1 to 365, or 0 for none.")});
        return false;
    }
    const QString download = withoutLineBreaks(request.download).trimmed();
    if (!download.isEmpty()) {
        if (const QString problem = downloadLinkProblem(download); !problem.isEmpty()) {
            m_report({Message::Error, error, problem});
            return false;
        }
    }
    if (single) {
        if (const QString problem = orderLinkProblem(request.order); !problem.isEmpty() && !m_confirm(problem))
            return false;
    } else {
        const OrderCodeCheck check = checkOrderCode(order, cents);
        if (!check.refusal.isEmpty()) {
            m_report({Message::Error, error, check.refusal});
            return false;
        }
        if (!check.priceMismatch.isEmpty() && !m_confirm(check.priceMismatch))
            return false;
    }
    // The address as given: a line break in it is one of the faults looked for.
    if (const QString problem = emailProblem(request.email); !problem.isEmpty() && !m_confirm(problem))
        return false;

    const QString folder = request.folderFd >= 0 ? request.folder
                                                 : QDir::cleanPath(QDir::fromNativeSeparators(request.folder));
    const QString path = request.folderFd >= 0 ? QDir(folder).filePath(pageFile) : pagePath(request.folder, pageName);
    // The default folder is made on first use; a folder the user chose must
    // exist. (Which folder is the default is read from the user's settings,
    // so only when a folder is missing.)
    if (request.folderFd < 0 && !m_siteReady.contains(folder) && !QFileInfo(folder).isDir()
        && folder == defaultFolder())
        QDir().mkpath(folder);

    const QString shownPath = shownName(QDir::toNativeSeparators(path), 4096);
    const auto cannotWrite = [&](const QString &reason) {
        m_report({Message::Error, error,
                  QStringLiteral("The sales page could not be written to the file\n%1\n\n%2").arg(shownPath, reason)});
        return false;
    };
    // Every file of the page is written into this one open folder.
    FolderHandle opened;
    int folderFd = request.folderFd;
    if (folderFd < 0) {
        QString reason;
        opened = openFolder(folder, reason);
        if (!opened.isOpen())
            return cannotWrite(reason);
        folderFd = opened.fd();
    }

    // A link of the page's name is refused by the writer, not asked about;
    // a file that pagewright did not write is replaced only when allowed.
    const Existing existing = existingFile(folderFd, pageFile);
    if (existing == Existing::Ours || existing == Existing::Foreign) {
        const bool ours = existing == Existing::Ours;
        if (m_replace ? !m_replace(path, ours) : !ours) {
            if (!m_replace) {
                m_report({Message::Error, error,
                          QStringLiteral("The file\n%1\nwas not written by pagewright, and is kept.").arg(shownPath)});
            }
            return false;
        }
    }

    PageOptions options;
    options.priceCents = cents;
    options.price = priceText(cents);
    options.guaranteeDays = request.guaranteeDays;
    options.pageFile = pageFile;
    options.downloadPage = !download.isEmpty();
    if (const QString reason = writePageAt(folderFd, pageFile, assemblePage(request.kind, order, email, options),
                                           m_durability);
        !reason.isEmpty())
        return cannotWrite(reason);
    const QString written = shownName(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()), 4096);

    // The buyer's way to the package, under a name no one guesses.
    QString downloadName;
    if (!download.isEmpty()) {
        downloadName = newDownloadPageName();
        if (const QString reason = writePageAt(folderFd, downloadName, assembleDownloadPage(download, email),
                                               m_durability);
            !reason.isEmpty()) {
            m_report({Message::Error, error,
                      QStringLiteral("The sales page was written to the file\n%1\nbut its download page could not "
                                     "be written.\n\n%2")
                          .arg(written, reason)});
            return false;
        }
    }

    // The page works only with the site's pictures and product list beside it.
    SiteCopy site;
    if (!m_siteReady.contains(folder)) {
        site = copySiteFilesAt(folderFd);
        if (!site.failedFile.isEmpty()) {
            m_report({Message::Error, error,
                      QStringLiteral("The sales page was written to the file\n%1\nbut the pictures and product list it "
                                     "needs could not be put beside it. The file\n%2\ncould not be written.\n\n%3")
                          .arg(written,
                               shownName(QDir::toNativeSeparators(QDir(folder).filePath(site.failedFile)), 4096),
                               site.reason)});
            return false;
        }
        m_siteReady.insert(folder);
    }

    QString done = QStringLiteral("Sales Page Created Successfully!\n\nThe page is the file\n%1").arg(written);
    if (const QString copied = describeCopied(site.copied); !copied.isEmpty())
        done += QStringLiteral("\n\nCopied beside it from the sales site, where they were missing: %1.").arg(copied);
    if (!downloadName.isEmpty()) {
        done += QStringLiteral("\n\nThe buyers' download page is the file %1 beside it. At your payment service, set "
                               "the return address (where buyers go after paying) to that file's address on your "
                               "site, such as https://your-site.example/%1")
                    .arg(downloadName);
    } else {
        done += QStringLiteral("\n\nNo download page was written: give the package's download link, so that buyers "
                               "who paid are led to the package.");
    }
    m_report({Message::Information, QStringLiteral("Done!"), done, QFileInfo(path).absoluteFilePath()});
    return true;
}

} // namespace pagewright
