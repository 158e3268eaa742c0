#include "SharpPicture.h"

#include <QIcon>
#include <QImageReader>
#include <QLabel>

namespace corvane {

void setSharpPicture(QLabel *label, const QString &resource)
{
    // QIcon finds the @Nx twins beside a file; QImageReader gives the 1x size
    // without decoding the picture.
    const QIcon picture(resource);
    const QSize designed = QImageReader(resource).size();
    label->setPixmap(picture.pixmap(designed, label->devicePixelRatioF()));
}

} // namespace corvane
