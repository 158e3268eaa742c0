#pragma once

#include "Version.h"

#include <QString>

// The package's fixed texts, kept as resources: the licence agreement and the
// readme, with the vendor's addresses and the version filled in.
// Makes the pictures and texts of the small windows available (static build).
void initInfoResources();

namespace InfoTexts {

QString agreement();
QString readme();

// The version the package browser shows its users.
inline const QString version = QStringLiteral(PACKVIEW_VERSION);

} // namespace InfoTexts
