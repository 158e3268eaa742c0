#pragma once

#include <QString>

class QLabel;

namespace corvane {

// Shows a picture in a label at its designed size, from the resource's
// name@2x.png twin (or @3x...) where the label's screen has that pixel ratio.
// A plain QPixmap(resource) would take the 1x file and be blurred on such a
// screen.
void setSharpPicture(QLabel *label, const QString &resource);

} // namespace corvane
