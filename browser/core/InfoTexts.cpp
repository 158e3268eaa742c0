/*
 * Loads the fixed texts from the resources and fills in their placeholders anew on each call; a
 * text that cannot be opened comes back empty.
 */
#include "InfoTexts.h"

#include "ProductAddresses.h"

#include <QFile>

// Stands outside the namespace because Q_INIT_RESOURCE declares an external function, which would
// otherwise be sought inside it.
void initInfoResources()
{
    Q_INIT_RESOURCE(info);
}

namespace InfoTexts {

namespace {

QString resourceText(const QString &name)
{
    initInfoResources();
    QFile file(QStringLiteral(":/info/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QStringLiteral("{site}"), corvane::addresses::vendorSite);
    text.replace(QStringLiteral("{email}"), corvane::addresses::vendorSupportEmail);
    text.replace(QStringLiteral("{version}"), version);
    return text;
}

} // namespace

QString agreement() { return resourceText(QStringLiteral("agreement.txt")); }
QString readme() { return resourceText(QStringLiteral("readme.txt")); }

} // namespace InfoTexts
