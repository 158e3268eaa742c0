#include "OpenLink.h"

#include <QDesktopServices>
#include <QUrl>

namespace corvane {

void OpenLink(QWidget *owner, const QString &address)
{
    Q_UNUSED(owner); // the desktop service picks its own parent window
    QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}

} // namespace corvane
