#include "page/DownloadPage.h"

#include "page/SalesPage.h"

#include <QRandomGenerator>
#include <QUrl>

namespace pagewright {

QString newDownloadPageName()
{
    QString name = QStringLiteral("download-");
    for (int i = 0; i < 4; ++i)
        name += QString::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, u'0');
    return name + QLatin1String(".html");
}

QString downloadLinkProblem(const QString &link)
{
    const QString trimmed = link.trimmed();
    const QUrl url(trimmed, QUrl::StrictMode);
    bool ok = url.isValid() && !trimmed.isEmpty();
    if (ok && !url.scheme().isEmpty()) {
        ok = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 && !url.host().isEmpty();
    } else if (ok) {
        ok = !trimmed.startsWith(QLatin1Char('/')) && !trimmed.contains(QLatin1Char('\\'))
            && !trimmed.split(QLatin1Char('/')).contains(QStringLiteral(".."));
    }
    for (const QChar c : trimmed) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            ok = false;
    }
    if (ok)
        return {};
    return QStringLiteral("The download link \"%1\" is neither a file on your site (a name such as package.zip, "
                          "beside the page or in a folder below it) nor an https address. Buyers who paid could "
                          "not download the package.")
        .arg(shownName(link));
}

QByteArray assembleDownloadPage(const QString &link, const QString &email)
{
    const QByteArray href = escapeHtml(QUrl(link.trimmed()).toString(QUrl::FullyEncoded)).toUtf8();
    const QByteArray mail = escapeHtml(withoutLineBreaks(email)).toUtf8();
    QByteArray page = kPageMarker + "\r\n";
    page += "<!DOCTYPE html>\r\n<html lang=\"en\">\r\n<head>\r\n<meta charset=\"utf-8\">\r\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n"
            // Only buyers come here: search engines leave it out, and the
            // address is not passed on to the download's host.
            "<meta name=\"robots\" content=\"noindex, nofollow\">\r\n"
            "<meta name=\"referrer\" content=\"no-referrer\">\r\n"
            "<title>Thank you for your order - Corvane eBook Package</title>\r\n"
            "<link rel=\"icon\" href=\"images/favicon.png\" type=\"image/png\">\r\n"
            "<style>\r\nbody { font-family: Arial, Helvetica, sans-serif; font-size: 16px; line-height: 1.55; "
            "color: #1F2933; background: #EEF1F6; margin: 0; }\r\n"
            "main { max-width: 40em; margin: 2em auto; background: #FFFFFF; padding: 1.5em; }\r\n"
            "h1 { color: #1F4FB5; font-size: 26px; }\r\n"
            "a { color: #1F4FB5; }\r\n.download { font-size: 20px; font-weight: bold; }\r\n</style>\r\n"
            "</head>\r\n<body>\r\n<main>\r\n<h1>Thank you for your order</h1>\r\n"
            "<p>Your payment has reached the seller. Download the Corvane eBook Package here:</p>\r\n"
            "<p class=\"download\"><a href=\"";
    page += href;
    page += "\" download>Download the Corvane eBook Package</a></p>\r\n"
            "<p>Keep the file: it holds the four eBooks, the two programs and the resell licence.</p>\r\n"
            "<p>If the download does not work, or you have any questions, write to the seller at <a href=\"mailto:";
    page += mail;
    page += "\">";
    page += mail;
    page += "</a>.</p>\r\n</main>\r\n</body>\r\n</html>\r\n";
    return page;
}

} // namespace pagewright
