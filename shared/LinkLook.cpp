/*
 * Gives labels the look of links. StyleLinkLabels loads the pointer once and sets it on each
 * label; loadCursorFile takes the hot spot from the file's raw bytes and the picture from Qt's
 * image reader.
 */
#include "LinkLook.h"

#include "ProgramFolder.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QtEndian>

namespace corvane {

void ColourLinkLabel(QLabel *label)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    label->setPalette(palette);
}

QCursor loadCursorFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QCursor(Qt::PointingHandCursor);
    const QByteArray data = file.readAll();

    // Header: reserved (0), type (2 = cursor), count; then 16-byte entries whose
    // "planes" and "bit count" fields hold the hot spot's x and y.
    constexpr int headerSize = 6;
    constexpr int entrySize = 16;
    // The length test comes first: 22 bytes must be there before offsets 2, 10 and 12 are read. An
    // icon file has type 1 and is turned away.
    if (data.size() < headerSize + entrySize || qFromLittleEndian<quint16>(data.constData() + 2) != 2)
        return QCursor(Qt::PointingHandCursor);
    const int hotX = qFromLittleEndian<quint16>(data.constData() + headerSize + 4);
    const int hotY = qFromLittleEndian<quint16>(data.constData() + headerSize + 6);

    QImage image;
    // Decoding needs Qt's ICO image plug-in; without it the standard hand is used.
    if (!image.loadFromData(data, "cur") || image.isNull())
        return QCursor(Qt::PointingHandCursor);
    return QCursor(QPixmap::fromImage(image), hotX, hotY);
}

void StyleLinkLabels(const QList<QLabel *> &labels)
{
    const QCursor hand = loadCursorFile(programFile(QStringLiteral("Hand.cur")));
    for (QLabel *label : labels) {
        QFont font = label->font();
        font.setUnderline(true);
        label->setFont(font);
        ColourLinkLabel(label);
        label->setCursor(hand);
    }
}

} // namespace corvane
