#pragma once

#include <QString>

class QWidget;

namespace corvane {

// Hands an address to the system's web browser (or whatever handles its
// scheme). When the system cannot open it, a message over `owner` gives the
// address, selectable, so the user can open it by hand. Returns whether the
// system took it.
bool OpenLink(QWidget *owner, const QString &address);

} // namespace corvane
