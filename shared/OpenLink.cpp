#include "OpenLink.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

namespace corvane {

bool OpenLink(QWidget *owner, const QString &address)
{
    if (QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode)))
        return true;
    QMessageBox box(QMessageBox::Warning, QObject::tr("Cannot open the address"),
                    QObject::tr("This system has no program that opens this address. You can copy it and open "
                                "it by hand:\n\n%1")
                        .arg(address),
                    QMessageBox::Ok, owner);
    box.setObjectName(QStringLiteral("openLinkFailed"));
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.exec();
    return false;
}

} // namespace corvane
